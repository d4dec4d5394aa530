/*
 * Exercises the library's network clients (framed TCP, CMP over HTTP, plain HTTP, LDAP, time
 * stamps and OCSP) against peers on the loopback interface, and checks the bytes they send as well
 * as the result for each kind of reply. ScriptedPeer is a thread in this process that gives canned
 * replies and keeps what it was sent; the hostile_http program is a separate process whose
 * behaviour is chosen by name. A client has to hang up before received() can return, as the peer
 * reads until then. Short time-outs are set on the client or through a limits.conf.
 */
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <thread>

#include "keystead/cltk/directory.h"
#include "keystead/cltk/net/http_cmp.h"
#include "keystead/cltk/net/tcp_socket.h"
#include "keystead/cltk/tsp.h"
#include "keystead/kit/time_stamp.h"
#include "keystead/support/dialogs.h"
#include "platform/outside_wait.h"
#include "tests/keystead/online/online.h"

namespace test::online {
namespace {

using namespace keystead;
using namespace std::string_literals;
using testing::Not;

// Gives each connection the next reply, and keeps what it was sent until it hung up.
class ScriptedPeer {
public:
    // HangUp marks the end of the reply by closing the sending side. Wait leaves the connection
    // open and silent, so the client must stop by the lengths it has read or by its time-out.
    enum class Then { HangUp, Wait };

    explicit ScriptedPeer(std::vector<std::string> replies, Then then = Then::HangUp)
        : listener_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        // Port 0 lets the system pick a free port, which getsockname reads back. The socket
        // listens before the thread starts, so a client may connect as soon as the constructor
        // returns.
        sockaddr_in address{AF_INET, 0, {htonl(INADDR_LOOPBACK)}};
        socklen_t size = sizeof address;
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        EXPECT_EQ(bind(listener_.get(), generic, size), 0);
        listen(listener_.get(), 4);
        getsockname(listener_.get(), generic, &size);
        port = ntohs(address.sin_port);
        thread_ = std::jthread([this, replies = std::move(replies), then] {
            for (const std::string& reply : replies) {
                serve(reply, then);
            }
        });
    }

    // The join makes sure that the thread has finished writing received_. A thread can be joined
    // only once, so call this once for a peer and keep the reference.
    const std::string& received() {
        thread_.join();
        return received_;
    }

    int port = 0;

private:
    void serve(const std::string& reply, Then then) {
        // A true result means that no client came within 30 seconds. The thread then goes on to
        // the next reply, so a test that connects too seldom ends late instead of hanging.
        if (waitUntilReady(listener_, POLLIN, platform::deadlineIn(std::chrono::seconds(30)))) {
            return;
        }
        const platform::Descriptor client(accept(listener_.get(), nullptr, nullptr));
        // One read shows that the client has begun to send. The rest of a long request is
        // collected after the reply, up to the hang-up.
        readSome(client);
        // Without MSG_NOSIGNAL, a client that has already gone could end the whole test program
        // with SIGPIPE.
        send(client.get(), reply.data(), reply.size(), MSG_NOSIGNAL);
        if (then == Then::HangUp) {
            // Only the sending side is closed: the client sees the end of the reply, while
            // whatever it still sends can be read below.
            shutdown(client.get(), SHUT_WR);
        }
        while (readSome(client)) {
        }
    }

    bool readSome(const platform::Descriptor& client) {
        char buffer[4096];
        // A failed read returns -1, which is raised to 0 and so counts as a hang-up.
        const ssize_t count = std::max<ssize_t>(read(client.get(), buffer, sizeof buffer), 0);
        received_.append(buffer, static_cast<size_t>(count));
        return count > 0;
    }

    platform::Descriptor listener_;
    std::string received_;
    // Declared last, so that it is destroyed and thereby joined first, while the listener and the
    // buffer that it uses still exist.
    std::jthread thread_;
};

constexpr const char* kHost = "127.0.0.1";

TEST(TcpSocket, FramesHaveALengthAndAType) {
    // A frame is a four-byte length, highest byte first, which counts the type byte and the
    // payload, then the type and the payload. Length 1 with type 6 is thus a whole message without
    // payload; length 0 has no room for a type; length 9 is followed by only four bytes; two bytes
    // do not even make a length. The s suffix keeps the zero bytes, at which a plain literal would
    // end.
    const std::tuple<std::string, int> cases[] = {
        {"\0\0\0\1\6"s, 0}, {"\0\0\0\0\6"s, 3}, {"\0\0\0\x09\6abc"s, 3}, {"\0\0"s, TCP_TIME_OUT}};
    for (const auto& [reply, result] : cases) {
        ScriptedPeer peer({reply}, ScriptedPeer::Then::Wait);
        CTcpSocket socket;
        socket.SetTimeOut(3);
        ASSERT_EQ(socket.Connect("localhost", peer.port), 0);
        EXPECT_EQ(socket.SendCmpMessage(0, Bytes(300, 'x')), 0);
        uint8_t type = 0;
        Bytes payload;
        EXPECT_EQ(socket.ReceiveCmpMessage(type, payload), result);
        EXPECT_TRUE(payload.empty());
        // The peer reads until the client hangs up, so received() would not return while this
        // socket is open.
        socket.Close();
        // The length is 0x12D, or 301: the type byte 0 and 300 bytes of payload.
        EXPECT_EQ(peer.received(), "\0\0\1\x2D\0"s + std::string(300, 'x'));
    }
}

TEST(HttpCmp, PostsABareFormAndReadsTheReplyAtFixedPlaces) {
    // The data begin after 15 characters (5, 4 and 6). "Bv+%2b" is URL-decoded to "Bv++", since a
    // plus is not turned into a blank, and Base64 makes that 06 ff be: type 6 and the payload
    // ffbe.
    ScriptedPeer peer({"HTTP/1.0 200 OK\r\n\r\n.....0000......Bv+%2b"});
    CHttpCmp transport;
    transport.SetServer(kHost, peer.port);
    uint8_t type = 0;
    std::string index = "1234";
    Bytes reply;
    ASSERT_EQ(transport.SendCmpMessage("/ir", type, hex("0fbf ff"), index, &reply), 0);
    EXPECT_EQ(type, 6);
    EXPECT_EQ(reply, hex("ffbe"));
    const std::string& request = peer.received();
    EXPECT_THAT(request, StartsWith("POST /ir HTTP/1.1\r\n"));
    // Type 0 and the payload form the bytes 00 0f bf ff, in Base64 "AA+//w==". The plus is
    // escaped, while slashes and equals signs go out as they are.
    EXPECT_THAT(request, testing::EndsWith("\r\n\r\nINDEX=1234&BODY=AA%2B//w=="));
    EXPECT_THAT(request, Not(HasSubstr("Content-Type")));

    // In turn: too short for the fixed places, nothing after them, and Base64 whose length is no
    // multiple of four.
    for (const char* bad : {"short", ".....0000......", ".....0000......AAA"}) {
        EXPECT_EQ(transport.ParseReply(bad, type, &reply), 4) << bad;
    }
    // A percent sign without two hexadecimal digits behind it is dropped and the characters after
    // it stay: "%41" becomes "A", but a final "%4" becomes "4".
    EXPECT_EQ(CHttpCmp::UrlDecode("%zz+%41%4"), "zz+A4");
}

TEST(HttpClient, SucceedsOnlyWithStatus200AndAWholeBody) {
    // Without a Content-Length, as in the first row, the hang-up ends the body. The last row
    // announces 9 bytes and sends 1, so there the hang-up is an error. The body is empty after
    // another status, but holds a message when the exchange itself fails.
    const std::tuple<std::string, int, std::string> cases[] = {
        {"HTTP/1.0 200 OK\r\n\r\n" + std::string(20000, 'x'), 0, std::string(20000, 'x')},
        {"HTTP/1.0 404 No\r\n\r\npage", 6, ""},
        {"HTTP/1.0 401 Who\r\nWWW-Authenticate: Basic realm=a\r\n\r\n", 6, ""},
        {"HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\nT", 8,
         "[12030]The connection with the server has been terminated."},
    };
    CHttpClient client;
    for (const auto& [reply, result, body] : cases) {
        ScriptedPeer peer({reply});
        // With the text "NULL" in place of the form data the request is a GET, and the extra
        // header is left out of it.
        EXPECT_EQ(client.SendRequest(kHost, peer.port, "/a b", "NULL", "NULL", "X-Extra: 1"),
                  result);
        EXPECT_EQ(client.body(), body);
        EXPECT_THAT(peer.received(),
                    testing::AllOf(StartsWith("GET /a%20b "), Not(HasSubstr("X-Extra"))));
    }
    EXPECT_EQ(client.SendRequest(kHost, kClosedPort, "/"), 4);
    EXPECT_EQ(client.body(), "[12029]The attempt to connect to the server failed.");
}

// Fast enough for any stall rule, but the time-out is for the whole exchange.
TEST(HttpClient, AReplyThatNeverEndsTimesOut) {
    PracticeProcess server("tests.support.hostile_http", home(), {"steady"});
    const int port = std::stoi(server.readLine());
    CHttpClient client;
    client.SetTimeOut(2);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.SendRequest(kHost, port, "/"), 8);
    EXPECT_EQ(client.body(), "[12002]The request has timed out.");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

TEST(HttpClient, LogsInAtTheProxyOfTheEnvironment) {
    struct User : Dialogs {
        // A login is given only to a proxy, so the test would fail if the question were put as one
        // from the server.
        std::optional<NetworkLogin> askNetworkLogin(const std::string&, bool atProxy) override {
            return atProxy ? std::optional(NetworkLogin{"kim", "pw"}) : std::nullopt;
        }
    } user;
    const DialogsScope scope(user);
    const std::string challenge =
        "HTTP/1.0 407 Who\r\nProxy-Authenticate: Basic realm=a\r\nContent-Length: 2\r\n\r\nno";
    // Each reply takes a connection of its own, so the client has to come back after both
    // refusals. received() holds the three requests in a row: StartsWith looks at the first,
    // HasSubstr also finds a login in a later one.
    ScriptedPeer proxy({challenge, challenge, "HTTP/1.0 200 OK\r\n\r\nT"});
    const ScopedVariable address("http_proxy", "127.0.0.1:" + std::to_string(proxy.port));
    // Set as well, lest a value from the surroundings exempt the host from the proxy.
    const ScopedVariable exceptions("no_proxy", "nowhere");
    CHttpClient client;
    EXPECT_EQ(client.SendRequest("ca.example", 81, "pay", "NULL", "a=1", "Content-Type: x/y\r\n"),
              0);
    EXPECT_EQ(client.body(), "T");
    // A proxy is sent the whole URL, and "pay" gains its missing slash. "a2ltOnB3" is "kim:pw" in
    // Base64.
    EXPECT_THAT(proxy.received(), testing::AllOf(StartsWith("POST http://ca.example:81/pay "),
                                                 HasSubstr("Content-Type: x/y\r\n"),
                                                 HasSubstr("Proxy-Authorization: Basic a2ltOnB3")));
}

// A login asked in the middle of a conversation that lends its turns is asked with them back.
TEST(HttpClient, AsksForALoginWithTheTurnsThatItsConversationLent) {
    bool lent = false;
    std::vector<bool> lentWhenAsked;
    struct User : Dialogs {
        explicit User(const bool& turnLent, std::vector<bool>& asked)
            : lent(turnLent), lentWhenAsked(asked) {}
        std::optional<NetworkLogin> askNetworkLogin(const std::string&, bool) override {
            lentWhenAsked.push_back(lent);
            return NetworkLogin{"kim", "pw"};
        }
        const bool& lent;
        std::vector<bool>& lentWhenAsked;
    } user(lent, lentWhenAsked);
    const DialogsScope scope(user);
    // The first function runs when the turns are lent and the second when they come back, so the
    // variable lent shows the state at each moment.
    const platform::PlaceWhileWaiting turn([&] { lent = true; }, [&] { lent = false; },
                                           platform::PlaceWhileWaiting::Lent::OnlyWhenHandedOver);
    {
        // The conversation lasts as long as this object. The end of the block gives the turns
        // back, which the check after the block relies on.
        const platform::HandOverWhileWaiting talk(platform::HandOverWhileWaiting::Back::WhenItEnds);
        ScriptedPeer server(
            {"HTTP/1.0 401 Who\r\nWWW-Authenticate: Basic realm=a\r\n"
             "Content-Length: 2\r\n\r\nno",
             "HTTP/1.0 200 OK\r\n\r\nT"});
        CHttpClient client;
        EXPECT_EQ(client.SendRequest(kHost, server.port, "/"), 0);
        EXPECT_EQ(client.body(), "T");
        // There was one question, put while the turns were back, although the next line finds them
        // lent again.
        EXPECT_THAT(lentWhenAsked, testing::ElementsAre(false));
        EXPECT_TRUE(lent) << "The conversation goes on with its turns lent.";
    }
    EXPECT_FALSE(lent);
}

class Requests : public Toolkit {};

// The header says the body's length in digits, not the pattern that makes it.
TEST_F(Requests, ATimeStampRequestAnnouncesItsLength) {
    ScriptedPeer peer({"HTTP/1.0 500 No\r\n\r\n"});
    // The 500 makes the call fail, which is expected here: only the request that the peer kept is
    // examined.
    EXPECT_NE(CLTK_TSP_TimeStampData(ctx, kHost, peer.port, 1, nullptr, text("abc"), 0, nullptr,
                                     nullptr, &out),
              0);
    const std::string& request = peer.received();
    const std::string body = request.substr(request.find("\r\n\r\n") + 4);
    EXPECT_THAT(request, HasSubstr("\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\n"));
    EXPECT_GT(body.size(), 20U);
}

// What the kit encoded before the request went to the time-stamp engine, for the nonce that was
// drawn: the nonce is the request's last INTEGER, 16 bytes before certReq.
TEST_F(Requests, ATimeStampRequestHasTheBytesThatTheKitEncodes) {
    // The policy may reach the call with blanks or with dots, and the kit is given the dotted form
    // for both. A null policy corresponds to an empty one there.
    const struct {
        int number;
        kit::Digest digest;
        const char* policy;
        const char* dotted;
    } cases[] = {
        {1, kit::Digest::Sha1, "1 2 410 999999 3 2", "1.2.410.999999.3.2"},
        {2, kit::Digest::Md5, nullptr, ""},
        {4, kit::Digest::Sha256, "1.2.3", "1.2.3"},
    };
    for (const auto& [number, digest, policy, dotted] : cases) {
        ScriptedPeer peer({"HTTP/1.0 500 No\r\n\r\n"});
        EXPECT_NE(CLTK_TSP_TimeStampData(ctx, kHost, peer.port, number, policy, text("abc"), 0,
                                         nullptr, nullptr, &out),
                  0);
        const std::string& request = peer.received();
        const ByteString body(request.substr(request.find("\r\n\r\n") + 4));
        ASSERT_GT(body.size(), 21U);
        // The last 21 bytes are the nonce's tag and length (2), its 16 bytes and certReq (3). With
        // the drawn nonce taken from there, the rest of the request is fixed and can be compared
        // byte for byte.
        const ByteView tail = body.view().last(21);
        ASSERT_EQ(platform::toHex(tail.first(2)), "0210");
        ASSERT_EQ(platform::toHex(tail.last(3)), "0101ff");
        const kit::tsp::Request before{digest, kit::digest(digest, platform::asBytes("abc")),
                                       dotted, ByteString(tail.subspan(2, 16))};
        EXPECT_EQ(platform::toHex(body.view()), platform::toHex(before.encode().view())) << number;
    }
}

class Ldap : public Toolkit {};

TEST_F(Ldap, AServerThatStallsOrAnnouncesGigabytesFailsTheBind) {
    writeFile("limits.conf", "[CLTK_OPTION]\nTIME_OUT=1\n");
    CLTK_API_SetConfFile(ctx, "limits.conf");
    // Silence, a length of 0xFFFFFFF0 or nearly 4 GiB, and a message of 0x40 or 64 bytes of which
    // only 8 follow. The peer keeps the connection open, so the client has to give up by itself.
    for (const std::string& reply :
         {""s, "\x30\x84\xFF\xFF\xFF\xF0\2\1\1\x61\0\0\0\0"s, "\x30\x40\2\1\1\x61\1\1\1\1"s}) {
        ScriptedPeer peer({reply}, ScriptedPeer::Then::Wait);
        const std::string url = "ldap://127.0.0.1:" + std::to_string(peer.port) + "/c=KR";
        EXPECT_EQ(CLTK_DSAP_GetDataByURL(ctx, 1, url.c_str(), &out), 6003);
    }
}

}  // namespace
}  // namespace test::online

namespace test::online {
namespace {

class Wire : public Online {};

// What each peer is sent, header for header; the bodies vary with their nonces.
TEST_F(Wire, EachPeerIsSentTheRequestHeadersThatItKnows) {
    const std::string ok = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nno";
    // Cuts the request after the blank line, for those whose body holds a random nonce.
    const auto head = [](const std::string& request) {
        return request.substr(0, request.find("\r\n\r\n") + 4);
    };
    {
        ScriptedPeer peer({ok});
        CLTK_TSP_TimeStampData(ctx, kHost, peer.port, 1, nullptr, text("abc"), 0, nullptr, nullptr,
                               &out);
        // The length is the same for any nonce: 2 bytes of outer header, 3 of version, 35 for the
        // SHA-1 imprint, 18 for the nonce and 3 for certReq make 61.
        EXPECT_EQ(head(peer.received()),
                  "POST /TSAReq HTTP/1.0\r\nContent-Type: application/timestamp-query\r\n"
                  "User-Agent: TSAClient/1.0\r\nHost: 127.0.0.1\r\nContent-Length: 61\r\n"
                  "Connection: Close\r\nPragma: no-cache\r\n\r\n");
    }
    {
        const Bytes good = issue();
        ScriptedPeer peer({ok});
        const std::string url = "http://127.0.0.1:" + std::to_string(peer.port) + "/ocsp/a b";
        CLTK_OCSP_CheckCertStatus(ctx, url.c_str(), Input(good), 0, nullptr, nullptr);
        // The blank in the path goes out as it was given, while the GET below sends it as %20.
        EXPECT_EQ(head(peer.received()),
                  "POST /ocsp/a b HTTP/1.0\r\nContent-Type: application/ocsp-request\r\n"
                  "Content-Length: 127\r\n\r\n");
    }
    const std::string ourAgent =
        "User-Agent: Mozilla/4.0 (compatible; MSIE 5.01; Windows NT 5.0)\r\nAccept: */*\r\n";
    {
        ScriptedPeer peer({ok});
        const std::string url = "http://127.0.0.1:" + std::to_string(peer.port) + "/crl/a b.crl";
        CLTK_DSAP_GetDataByURL(ctx, 1, url.c_str(), &out);
        EXPECT_EQ(peer.received(), "GET /crl/a%20b.crl HTTP/1.1\r\nHost: 127.0.0.1:" +
                                       std::to_string(peer.port) + "\r\n" + ourAgent + "\r\n");
    }
    {
        ScriptedPeer peer({ok});
        CHttpCmp transport;
        transport.SetServer(kHost, peer.port);
        uint8_t type = 0;
        std::string index = "1234";
        Bytes reply;
        transport.SendCmpMessage("/ir", type, hex("0fbf ff"), index, &reply);
        // Nothing in this body is random, so the whole request is compared. "INDEX=1234&BODY=" has
        // 16 characters and the data 10, hence 26.
        EXPECT_EQ(peer.received(),
                  "POST /ir HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(peer.port) + "\r\n" +
                      ourAgent + "Content-Length: 26\r\n\r\nINDEX=1234&BODY=AA%2B//w==");
    }
    {
        ScriptedPeer peer({ok});
        CHttpClient client;
        client.SendRequest(kHost, peer.port, "/pay", "NULL", "DNData=a&Serial=1",
                           "Content-Type: application/x-www-form-urlencoded");
        EXPECT_EQ(peer.received(), "POST /pay HTTP/1.1\r\nHost: 127.0.0.1:" +
                                       std::to_string(peer.port) + "\r\n" + ourAgent +
                                       "Content-Type: application/x-www-form-urlencoded\r\n"
                                       "Content-Length: 17\r\n\r\nDNData=a&Serial=1");
    }
}

}  // namespace
}  // namespace test::online

namespace test::online {
namespace {

class HostileServer : public Online {
protected:
    // The result codes expected for one behaviour of the server. A timeStamp of 0 means that the
    // row is not run for time stamps.
    struct Row {
        const char* behaviour;
        int timeStamp;
        int ocsp;
    };

    // A refusal of each kind, which only a reply read whole and right can yield.
    static constexpr const char* kTsaRejection =
        "3005300302"
        "0102";
    static constexpr const char* kOcspMalformed = "30030a0101";

    // The port is a line of the process's output, so ask for it once for each process.
    static int portOf(PracticeProcess& server) { return std::stoi(server.readLine()); }
};

TEST_F(HostileServer, TimeStampsAndOcspReadOnlyWholeHonestReplies) {
    writeFile("limits.conf", "[CLTK_OPTION]\nTIME_OUT=2\n");
    CLTK_API_SetConfFile(ctx, "limits.conf");
    const Bytes good = issue();
    // 8505 and 1535 show that the refusal was read, and so that the framing was understood. With
    // 8503 and 1529 no whole reply was received; with 8504 and 1534 one came but was of no use.
    // 1017 is the time-out.
    constexpr Row kRows[] = {
        {"honest", 8505, 1535},    {"substring", 8505, 1535}, {"chunked", 8505, 1535},
        {"nolength", 8505, 1535},  {"longer", 8503, 1529},    {"shorter", 8504, 1534},
        {"hangup", 8503, 1529},    {"oversize", 8503, 1529},  {"endless", 8503, 1529},
        {"status500", 8504, 1534}, {"trickle", 0, 1017},      {"silent", 0, 1017},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.behaviour);
        if (row.timeStamp != 0) {
            PracticeProcess tsa("tests.support.hostile_http", home(),
                                {row.behaviour, kTsaRejection});
            EXPECT_EQ(CLTK_TSP_TimeStampData(ctx, kHost, portOf(tsa), 1, nullptr, text("abc"), 0,
                                             nullptr, nullptr, &out),
                      row.timeStamp)
                << errorText();
        }
        PracticeProcess ocsp("tests.support.hostile_http", home(), {row.behaviour, kOcspMalformed});
        const std::string url = "http://127.0.0.1:" + std::to_string(portOf(ocsp)) + "/";
        // Taken after portOf has waited for the server to start, so that only the exchange is
        // timed: 2 seconds of time-out and 0.8 of slack.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(CLTK_OCSP_CheckCertStatus(ctx, url.c_str(), Input(good), 0, nullptr, nullptr),
                  row.ocsp)
            << errorText();
        // The time-out holds for the whole exchange, not for each wait.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2800));
    }
}

}  // namespace
}  // namespace test::online

namespace test::online {
namespace {

TEST_F(HostileServer, FailuresKeepTheirTexts) {
    writeFile("limits.conf", "[CLTK_OPTION]\nTIME_OUT=1\n");
    CLTK_API_SetConfFile(ctx, "limits.conf");
    const auto stamp = [&](const char* host, int port) {
        CLTK_TSP_TimeStampData(ctx, host, port, 1, nullptr, text("abc"), 0, nullptr, nullptr, &out);
        return errorText();
    };
    // 0x6f is 111, which is ECONNREFUSED on Linux.
    EXPECT_EQ(stamp(kHost, kClosedPort),
              "[CLTK_TSP_TimeStampData] 시점확인 서버(IP : 127.0.0.1, Port : 1)에 접속하는데 "
              "실패하였습니다. (<socketlib> fnc=connect,code=0x6f)");
    // The top-level domain "invalid" is reserved and does not resolve, so this attempt fails at
    // the lookup, before any connection.
    EXPECT_EQ(
        stamp("nowhere.invalid", 80),
        "[CLTK_TSP_TimeStampData] 시점확인 서버(IP : nowhere.invalid, Port : 80)에 접속하는데 "
        "실패하였습니다. (Host Name(nowhere.invalid)에 대한 IP 주소를 찾는데 "
        "실패하였습니다.<socketlib> fnc=gethostbyname,code=0x1)");
    const Bytes good = issue();
    // None of these replies is received whole, but the texts tell the causes apart: no answer in
    // time, an end before the announced length, and a length that is itself refused.
    const std::pair<const char*, const char*> rows[] = {
        {"silent", "OCSP Server에서 응답이 없습니다. (TimeOut)"},
        {"longer", "OCSP 응답 메시지를 받는데 실패하였습니다. (The connection closed..)"},
        {"oversize",
         "OCSP 응답 메시지를 받는데 실패하였습니다. (The announced length is invalid.)"},
    };
    for (const auto& [behaviour, text] : rows) {
        PracticeProcess ocsp("tests.support.hostile_http", home(), {behaviour, kOcspMalformed});
        const std::string url = "http://127.0.0.1:" + std::to_string(portOf(ocsp)) + "/";
        CLTK_OCSP_CheckCertStatus(ctx, url.c_str(), Input(good), 0, nullptr, nullptr);
        EXPECT_EQ(errorText(), std::string("[CLTK_OCSP_CheckCertStatus] ") + text);
    }
}

}  // namespace
}  // namespace test::online
