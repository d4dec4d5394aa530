/*
 * Fetches certificates and revocation lists by URL from the practice authority's LDAP and HTTP
 * servers, and checks which value is chosen and which code each failure gives. A test publishes or
 * serves data first, then reads it back through the shared output out. That output keeps its
 * content when a call fails, which some checks depend on.
 */
#include "keystead/cltk/directory.h"

#include "keystead/cltk/net/directory_access.h"
#include "tests/keystead/online/online.h"

namespace test::online {
namespace {

class Directory : public Online {
protected:
    // The URL is converted from UTF-8 to the toolkit's encoding, which matters for names such as
    // the Korean one below.
    int get(int type, const std::string& url) {
        return CLTK_DSAP_GetDataByURL(ctx, type, platform::fromUtf8(url).c_str(), &out);
    }

    // Returns the entry's LDAP URL. Publishing another attribute under the same dn adds to the
    // entry, so a URL obtained earlier remains good.
    std::string publish(const std::string& dn, const char* attribute,
                        std::initializer_list<ByteView> values) {
        Json::Value list;
        for (const ByteView value : values) {
            list.append(toJson(value));
        }
        authority.call("publish", {{"dn", dn}, {"attribute", attribute}, {"values", list}});
        return authority.text("ldap_url") + "/" + dn;
    }
};

TEST(DirectoryUrl, OnlyAColonBeforeThePathBeginsAPort) {
    const auto parts = [](const char* text) {
        const auto url = keystead::cltk::parseDirURL(text);
        return url.host + "|" + std::to_string(url.port) + "|" + url.path;
    };
    // The colon in a:b comes after the first slash, so the port stays at the LDAP default, 389.
    // The query is cut off here but kept for http.
    EXPECT_EQ(parts("LDAP://host/cn=a:b%20,c=KR?cACertificate?base"), "host|389|cn=a:b%20,c=KR");
    EXPECT_EQ(parts("ldap://host:636"), "host|636|");
    EXPECT_EQ(parts("http://host/a:1?b"), "host|80|/a:1?b");
    // A port that is not a number becomes 0 and does not throw.
    EXPECT_EQ(parts("http://host:x/"), "host|0|/");
}

TEST_F(Directory, TheTypeChoosesAttributeAndValue) {
    const Bytes km = issue({{"usage", "km"}});
    const Bytes signing = issue();
    // The km certificate comes first, so a lookup that simply took the first value would fail the
    // signing check.
    const std::string url = publish("cn=홍길동,c=KR", "userCertificate;binary", {km, signing});
    ASSERT_EQ(get(CLTK_DSAP_SIGN_CERT, url + "?ignored"), 0) << errorText();
    EXPECT_EQ(out.bytes(), ByteString(signing));
    ASSERT_EQ(get(CLTK_DSAP_KM_CERT, url), 0);
    EXPECT_EQ(out.bytes(), ByteString(km));
    // With no signing certificate in the entry, the km one is returned instead of an error.
    ASSERT_EQ(get(CLTK_DSAP_SIGN_CERT, publish("cn=km,c=KR", "userCertificate;binary", {km})), 0);
    EXPECT_EQ(out.bytes(), ByteString(km));

    EXPECT_EQ(get(CLTK_DSAP_CA_CERT, url), 6008);
    EXPECT_THAT(errorText(), HasSubstr(" - 찾고자 하는 데이터가 해당 엔트리에 존재하지 않습니다."));
    EXPECT_EQ(get(4, url), 6009);
    EXPECT_EQ(get(1, url + ",c=XX"), 6005);
    EXPECT_EQ(get(1, "ldap://127.0.0.1:1/c=KR"), 6003);
    EXPECT_THAT(errorText(), HasSubstr("접속 정보 : ldap://127.0.0.1:1/c=KR?cacertificate - LDAP"));
    EXPECT_EQ(get(1, "https://host/x"), 6001);
    EXPECT_EQ(get(1, "host/x"), 6000);
    // Both values are placeholders that count as nothing published, so the code is the same as for
    // a missing attribute.
    EXPECT_EQ(get(CLTK_DSAP_CTL, publish("cn=none,c=KR", "certificateTrustList",
                                         {platform::asBytes("NULL"), platform::asBytes("-----B")})),
              6008);
    EXPECT_THAT(errorText(),
                HasSubstr("certificatetrustlist - 해당 위치에 게시된 데이터가 없습니다."));
}

TEST_F(Directory, TheArlStandsInOnlyForAMissingCrl) {
    const Json::Value lists = authority.call("publish_lists");
    // Revoking between the two publications gives the second CRL an entry that the first set of
    // lists lacks.
    authority.revoke(issue());
    const Bytes crl = bytesOf(authority.call("publish_lists")["crl"]);
    const Bytes arl = bytesOf(lists["arl"]);
    const std::string url = publish("cn=lists,c=KR", "authorityRevocationList;binary", {arl});
    ASSERT_EQ(get(CLTK_DSAP_CRL, url), 0);
    EXPECT_EQ(out.bytes(), ByteString(arl));
    // Once the entry has both lists, the same URL must yield the CRL and no longer the ARL.
    publish("cn=lists,c=KR", "certificateRevocationList;binary", {crl});
    ASSERT_EQ(get(CLTK_DSAP_CRL, url), 0);
    EXPECT_EQ(out.bytes(), ByteString(crl));
}

TEST_F(Directory, HttpBodiesComeBackAsDer) {
    const std::string pem = readText(authority.folder() / "ca.pem");
    // The good rows must stay first: the check on out holds for the failing rows only because an
    // earlier success filled it.
    const std::tuple<const char*, std::string, int> cases[] = {
        {"/ca.pem", pem, 0},         {"/ca.txt", platform::toBase64(authority.ca()), 0},
        {"/bad.pem", "-----", 6014}, {"/bad.txt", "M!", 5501},
        {"/page", "<html>", 6019},
    };
    for (const auto& [path, body, code] : cases) {
        authority.call("serve", {{"path", path}, {"body", toJson(platform::asBytes(body))}});
        // Type 99 does no harm over HTTP, where the path alone picks the data; over LDAP an
        // unknown type such as 4 gives 6009.
        EXPECT_EQ(get(99, authority.text("http_url") + path), code) << path;
        EXPECT_EQ(out.bytes(), ByteString(authority.ca()));
    }
    EXPECT_EQ(get(1, authority.text("http_url") + "/missing"), 4012);
}

TEST_F(Directory, DistributionPointsAreTriedInTurn) {
    authority.revoke(issue());
    const Bytes crl = bytesOf(authority.call("publish_lists")["crl"]);
    const auto fetchFrom = [&](std::initializer_list<Json::Value> points) {
        // The issued certificate is a temporary that lives until the end of this statement, long
        // enough for the call to read it.
        return CLTK_DSAP_GetCRLByCert(ctx, Input(issue({{"crl_urls", jsonList(points)}})), &out);
    };
    // The ftp point cannot be used and the second is a bare name without a server; only the third
    // names an LDAP server. The list must still lead to the CRL.
    ASSERT_EQ(fetchFrom({"ftp://host/x", "ou=dp-ca," + authority.text("ca_dn"),
                         authority.text("ldap_url") + "/c=XX"}),
              0);
    EXPECT_EQ(out.bytes(), ByteString(crl));
    EXPECT_EQ(fetchFrom({}), 1503);
    EXPECT_EQ(fetchFrom({"ftp://host/x", "http://127.0.0.1:1/x"}), 6010);
    // Points are numbered from 0, and the failure of each is kept on its own line, so the text
    // explains the whole search.
    EXPECT_THAT(errorText(), HasSubstr("0 번째 배포 지점 - ftp://host/x : URL 처리 실패 ("));
    EXPECT_THAT(errorText(), HasSubstr(")\r\n1 번째 배포 지점에서 CRL 획득실패 (HTTP를"));
}

}  // namespace
}  // namespace test::online
