#include <QString>
#include <chrono>
#include <regex>
#include <sstream>

#include "pkitoolkit/src/util/http_pki.h"
#include "pkitoolkit/src/util/lib_ldap.h"
#include "pkitoolkit/src/util/util.h"
#include "tests/pkitoolkit/expect_failure.h"
#include "tests/support/command.h"
#include "tests/support/practice_authority.h"
#include "tests/support/practice_process.h"

namespace {

using testing::AllOf;
using testing::ContainsRegex;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using Type = HttpContentType;

class Http : public testing::Test {
protected:
    Http() {
        test::makeLocalServerCertificate();
        server_.emplace("tests.pkitoolkit.base.echo_server", test::home());
        std::istringstream(server_->readLine()) >> port_ >> securePort_;
    }

    std::string url(const std::string& path = "") const {
        return "http://127.0.0.1:" + port_ + path;
    }

    static std::string echo(HttpPki& client, const std::string& url, HttpPki::ContentType type,
                            const ByteArray* body = nullptr,
                            HttpPki::TransferEncoding encoding = Type::kBinary) {
        ByteArray answer;
        EXPECT_TRUE(client.request(type, encoding, url.c_str(), body, &answer))
            << client.getErrorInfo();
        return std::string(answer.text());
    }

    std::optional<test::PracticeProcess> server_;
    std::string port_;
    std::string securePort_;
    const ByteArray body_{"foobar"};
    HttpPki client_;
};

TEST_F(Http, EachRequestCarriesOnlyItsOwnHeadersAndBody) {
    client_.setUserAuthInfo("user", "password");
    EXPECT_THAT(echo(client_, url(), Type::kOcspRequest, &body_, Type::kBase64),
                AllOf(StartsWith("POST /\n"), HasSubstr("Content-Type: application/ocsp-request\n"),
                      HasSubstr("Content-Transfer-Encoding: base64\n"), HasSubstr("MSIE 6.0"),
                      HasSubstr("Basic dXNlcjpwYXNzd29yZA=="), EndsWith("\nZm9vYmFy")));
    EXPECT_THAT(echo(client_, url(), Type::kNone),
                AllOf(StartsWith("GET /\n"), Not(HasSubstr("Content-"))));
}

TEST_F(Http, CmpLoginCookieReachesTheNextClientThroughAPrivateFile) {
    {
        HttpPki login;
        login.setIsCMP(true);
        EXPECT_THAT(echo(login, url(), Type::kForm, &body_), StartsWith("POST /auth/login_check"));
    }
    EXPECT_EQ(test::modeOf("cmpCookie"), 0600U);
    client_.setIsCMP(true);
    EXPECT_THAT(echo(client_, url(), Type::kCmp, &body_),
                AllOf(StartsWith("POST /cmp\n"), HasSubstr("Cookie: session=secret"),
                      HasSubstr("Referer: " + url("/auth/login\n")),
                      ContainsRegex("Proxy-Client-IP: [0-9.]+\n"), EndsWith("\nfoobar")));
}

TEST_F(Http, FailedDownloadKeepsWhatWasThere) {
    test::writeFile("in/bundle", "old");
    for (const auto& [address, expected] : {std::pair{url("/status/500"), 500},
                                            {url("/cut"), 18},
                                            {url("/redirect"), 1},
                                            {"file:///etc/passwd", 1},
                                            {"http://127.0.0.1:1", 7}}) {
        EXPECT_FALSE(client_.downloadFile(address.c_str(), "in/bundle"));
        int code = 0;
        EXPECT_THAT(client_.getErrorInfo(nullptr, &code),
                    StartsWith("HTTP Return Code(" + std::to_string(expected) + ")"));
        EXPECT_EQ(code, expected);
        ByteArray data("old");
        Util::downloadData(address.c_str(), &data);
        EXPECT_EQ(data.text(), "old");
    }
    EXPECT_EQ(test::shell("ls -A in; cat in/*"), "bundle\nold");

    EXPECT_TRUE(client_.downloadFile(url().c_str(), "in/bundle"));
    EXPECT_THAT(test::readText("in/bundle"), StartsWith("GET /"));
    ByteArray page("old");
    EXPECT_FALSE(client_.download(url("/status/404").c_str(), &page));
    EXPECT_THAT(page.c_str(), StartsWith("oldGET /status/404"));
}

TEST_F(Http, HttpsNeedsATrustedCertificateForThatHost) {
    const std::string address = "https://127.0.0.1:" + securePort_;
    ByteArray answer;
    EXPECT_FALSE(HttpPki().download(address.c_str(), &answer));
    const test::ScopedVariable trust("SSL_CERT_FILE", "server.pem");
    EXPECT_FALSE(HttpPki().download(("https://localhost:" + securePort_).c_str(), &answer));
    EXPECT_TRUE(HttpPki().download(address.c_str(), &answer));
}

TEST_F(Http, EnvironmentsProxyOverridesTheCallers) {
    const test::ScopedVariable noExceptions("no_proxy", "none");
    client_.setProxyInfo(true, ("127.0.0.1:" + port_).c_str(), nullptr, 0);
    EXPECT_THAT(echo(client_, "http://ca.test/", Type::kNone), StartsWith("GET http://ca.test/"));

    client_.setProxyInfo(true, "127.0.0.1:1", "user:password", 0);
    const test::ScopedVariable proxy("http_proxy", url());
    EXPECT_THAT(echo(client_, "http://ca.test/", Type::kNone), HasSubstr("Proxy-Authorization"));
}

// With no time-out set, a server that accepts the request and then says nothing must not hold the
// caller for ever; the ten minutes of the hostile server's silence are "for ever" here.
TEST(HttpSilence, ASilentServerEndsAnExchangeThatHasNoTimeOut) {
    test::makeLocalServerCertificate();
    test::PracticeProcess server("tests.support.hostile_http", test::home());
    std::string plain;
    std::istringstream(server.readLine()) >> plain;
    const auto start = std::chrono::steady_clock::now();
    HttpPki client;
    ByteArray answer;
    EXPECT_FALSE(client.download(("http://127.0.0.1:" + plain + "/silent").c_str(), &answer));
    const auto waited = std::chrono::steady_clock::now() - start;
    int code = 0;
    EXPECT_THAT(client.getErrorInfo(nullptr, &code), StartsWith("HTTP Return Code(28)"));
    EXPECT_GE(waited, std::chrono::seconds(55));
    EXPECT_LT(waited, std::chrono::seconds(240));
}

TEST(Ldap, ReadsValuesFromADirectory) {
    test::PracticeAuthority authority;
    const auto certificate = authority.issue().certificate;
    authority.call("publish", {{"dn", "cn=홍길동,c=KR"},
                               {"attribute", "userCertificate;binary"},
                               {"values", test::jsonList({test::toJson(certificate)})}});
    QString host;
    int port = 0;
    Util::parsingLDAPUrl(authority.text("ldap_url").c_str(), nullptr, &host, &port, nullptr,
                         nullptr);
    CLibLdap original;
    original.connect(qPrintable(host), port);
    CLibLdap client = original;
    original.disconnect();

    const char* dn = "cn=홍길동,c=KR"_ko.c_str();
    ByteArray value;
    EXPECT_EQ(client.searchUserCert(dn, &value, 1), 0);
    EXPECT_EQ(client.searchCRL(dn, &value, 0), 0);
    EXPECT_TRUE(value.isEmpty());
    EXPECT_EQ(client.searchCRL("cn=홍길동,c=KR?userCertificate;binary"_ko.c_str(), &value, 0), 0);
    EXPECT_EQ(value, ByteArray(certificate));

    EXPECT_EQ(client.searchCACert("cn=nobody,c=KR", &value, 0), 32);
    EXPECT_STREQ(client.getErrorString(), "No such object");
    EXPECT_FAILURE(LDAPException, 2007, "초기화", original.searchARL(dn, &value, 0));
    EXPECT_FAILURE(LDAPException, 1011, "Invalid credentials",
                   original.connect(qPrintable(host), port, "cn=manager,c=KR", "wrong"));
    EXPECT_FAILURE(LDAPException, 1011, "Can't contact", original.connect("127.0.0.1", 1));
}

TEST(Ldap, APeerThatAnnouncesGigabytesFailsTheBindAtOnce) {
    test::PracticeProcess peer("tests.pkitoolkit.base.greedy_peer", test::home());
    const std::string port = peer.readLine();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FAILURE(LDAPException, 1011, "", CLibLdap().connect("127.0.0.1", std::stoi(port)));
    // A client that waited for the rest would wait for the answer's time-out of a minute.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(Ldap, SplitsUrls) {
    QString scheme, host, dn, query;
    int port = 0;
    Util::parsingLDAPUrl("ldap://ds.example.kr/ou=dp%201,o=기관?crl;binary?base"_ko.c_str(),
                         &scheme, &host, &port, &dn, &query);
    EXPECT_EQ((scheme + " " + host + " " + dn + " " + query).toStdString(),
              "ldap ds.example.kr ou=dp 1,o=기관 crl;binary?base");
    EXPECT_EQ(port, 389);
    EXPECT_FAILURE(CRLDPNotExistException, 3003, "ldap://host:x",
                   Util::parsingLDAPUrl("ldap://host:x", &scheme, &host, &port, &dn, &query));
}

}  // namespace
namespace {

// The echo server gives the headers in the order that they came, one a line.
TEST_F(Http, EachRequestSendsTheHeadersThatServersKnow) {
    const std::string host = "Host: 127.0.0.1:" + port_ + "\n";
    const std::string agent = "User-Agent: Mozilla/4.0 (compatible;MSIE 6.0; Windows NT 5.1)\n";
    EXPECT_EQ(echo(client_, url("/a"), Type::kTimeStampQuery, &body_),
              "POST /a\n" + host + agent +
                  "Accept: */*\nContent-Type: application/timestamp-query\nContent-Length: "
                  "6\n\nfoobar");
    client_.setUserAuthInfo("user", "password");
    EXPECT_EQ(echo(client_, url("/b"), Type::kOcspRequest, &body_, Type::kBase64),
              "POST /b\n" + host + "Authorization: Basic dXNlcjpwYXNzd29yZA==\n" + agent +
                  "Accept: */*\nContent-Type: application/ocsp-request\n"
                  "Content-Transfer-Encoding: base64\nContent-Length: 8\n\nZm9vYmFy");
    HttpPki cmp;
    cmp.setIsCMP(true);
    const std::string request = echo(cmp, url(), Type::kCmp, &body_);
    EXPECT_EQ(std::regex_replace(request, std::regex("IP: [0-9.]+"), "IP: a"),
              "POST /cmp\n" + host + agent + "Accept: */*\nReferer: " + url("/auth/login") +
                  "\nContent-Type: application/pkixcmp\nProxy-Client-IP: a\n"
                  "Content-Length: 6\n\nfoobar");
}

}  // namespace
