/*
 * Drives one HTTP session against a practice server process that answers well or badly depending
 * on the path asked for. The fixture reads the server's two ports, request() turns a path into a
 * request with tight limits, and fetch() runs it and leaves the reply's bytes in the shared body.
 * A test changes the limits on its copy of the request before fetching, then compares the
 * outcome's failure and status with what that path provokes. Since body is shared, it describes
 * only the latest fetch.
 */
#include "platform/http.h"

#include <gmock/gmock.h>

#include <chrono>

#include "tests/support/command.h"
#include "tests/support/practice_process.h"
#include "tests/support/temp_home.h"

namespace {

using namespace std::chrono_literals;
using platform::http::Failure;

// The hostile server of tests/support, with its HTTPS side on a certificate for 127.0.0.1.
class Http : public testing::Test {
protected:
    Http() {
        test::makeLocalServerCertificate();
        // The server prints its plain port first and its HTTPS port second on one line; with an
        // empty line both would stay 0.
        std::istringstream(server_.readLine()) >> plain_ >> secure_;
    }

    platform::http::Request request(const std::string& path, bool secure = false) const {
        platform::http::Request request;
        request.url = (secure ? "https://127.0.0.1:" + std::to_string(secure_)
                              : "http://127.0.0.1:" + std::to_string(plain_)) +
                      path;
        request.caFile = "server.pem";
        request.proxy = "";
        // The bound is 1,048,576 bytes. The elapsed-time check on the table of replies rests on
        // the two-second exchange limit set here.
        request.limits = {.connect = 2s, .exchange = 2s, .largestBody = 1 << 20};
        return request;
    }

    platform::http::Outcome fetch(const platform::http::Request& request) {
        // Without this, a check after a failed exchange could see bytes of an earlier one.
        body.clear();
        return session.exchange(request, body);
    }

    test::PracticeProcess server_{"tests.support.hostile_http", test::home()};
    int plain_ = 0;
    int secure_ = 0;
    platform::http::Session session;
    platform::Bytes body;
};

TEST_F(Http, TakesOnlyWholeRepliesWithinTheirBoundAndDeadline) {
    struct Row {
        const char* path;
        Failure failure;
        long status;
        std::string body;  // "?": whatever came before the deadline.
    };
    // An error status is still a whole reply, so 500 comes with Failure::None. A cut reply keeps
    // the bytes that arrived, while an oversized one is refused with its status known and no byte
    // kept. Status 0 means that no head arrived at all.
    const Row rows[] = {
        {"/honest", Failure::None, 200, "hello"},
        {"/substring", Failure::None, 200, "hello"},
        {"/chunked", Failure::None, 200, "hello"},
        {"/nolength", Failure::None, 200, "hello"},
        {"/shorter", Failure::None, 200, "hel"},
        {"/status500", Failure::None, 500, "<html>down</html>"},
        {"/longer", Failure::Cut, 200, "hello"},
        {"/hangup", Failure::Cut, 200, "he"},
        {"/oversize", Failure::TooLarge, 200, ""},
        {"/trickle", Failure::TimedOut, 200, "?"},
        {"/silent", Failure::TimedOut, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const auto start = std::chrono::steady_clock::now();
        const auto outcome = fetch(request(row.path));
        EXPECT_EQ(outcome.failure, row.failure) << outcome.text;
        EXPECT_EQ(outcome.head.status, row.status);
        if (row.body != "?") {
            EXPECT_EQ(platform::asText(body), row.body);
        }
        // Leaves 800 ms above the exchange limit, so a server that keeps sending a little at a
        // time must not push the deadline back.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2800ms);
    }
}

TEST_F(Http, ABodyPastItsBoundStopsAsItArrives) {
    const auto outcome = fetch(request("/endless"));
    EXPECT_EQ(outcome.failure, Failure::TooLarge);
    EXPECT_LE(body.size(), size_t{1} << 20);
    // Data arrives in pieces, so the count may run past the bound by up to 131,072 bytes, to
    // 1,179,648 in all, though body itself may not.
    EXPECT_LE(outcome.received, (int64_t{1} << 20) + (int64_t{1} << 17));

    int chunks = 0;
    const auto stopped = session.exchange(
        request("/endless"), [&](const platform::http::Head& head, platform::ByteView) {
            EXPECT_EQ(head.status, 200);
            // Returns true for the first two parts and false for the third; the count of 3 checked
            // below shows that the sink is not called again after it refuses.
            return ++chunks < 3;
        });
    EXPECT_EQ(stopped.failure, Failure::Stopped);
    EXPECT_EQ(chunks, 3);
}

// A body that the sink writes away to a file passes the bound, announced or not.
TEST_F(Http, AStreamedBodyHasNoBound) {
    auto streamed = request("/endless");
    streamed.limits.streamed = true;
    int64_t taken = 0;
    const auto outcome =
        session.exchange(streamed, [&](const platform::http::Head&, platform::ByteView part) {
            taken += static_cast<int64_t>(part.size());
            // Nothing else ends this body early, so the sink stops it itself once more than
            // 3,145,728 bytes, three times the bound, have passed.
            return taken <= 3 * streamed.limits.largestBody;
        });
    EXPECT_EQ(outcome.failure, Failure::Stopped);
    EXPECT_GT(taken, 3 * streamed.limits.largestBody);

    auto announced = request("/oversize");
    announced.limits.streamed = true;
    const auto started = session.exchange(
        announced, [](const platform::http::Head&, platform::ByteView) { return false; });
    // The sink refuses its first part, so the transfer fails in some way; what matters is that the
    // size announced in the head is not the cause, as it is when the same path is fetched
    // unstreamed.
    EXPECT_NE(started.failure, Failure::TooLarge) << started.text;
}

TEST_F(Http, ATransferSlowerThanTheFloorEndsBeforeTheDeadline) {
    auto slow = request("/steady");
    // Replaces the whole set of limits, including the body bound. Both a stall and the overall
    // deadline report TimedOut, so only the elapsed time, under 5 s against 20 s, tells which one
    // ended the transfer.
    slow.limits = {.connect = 2s, .exchange = 20s, .stall = 1s, .stallBytesPerSecond = 100000};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(fetch(slow).failure, Failure::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST_F(Http, FollowsOnlyTheRedirectsAllowedAndNeverBackToPlainHttp) {
    // With no redirects granted, the redirect reply is itself the result: it counts as ok, has an
    // empty body and keeps its 302 status.
    auto once = request("/redirect/http/honest");
    EXPECT_TRUE(fetch(once).ok());
    EXPECT_EQ(platform::asText(body), "");

    once.limits.redirects = 1;
    EXPECT_TRUE(fetch(once).ok());
    EXPECT_EQ(platform::asText(body), "hello");
    EXPECT_EQ(fetch(request("/redirect/https/honest")).head.status, 302);

    // Two hops against an allowance of one: running out of hops is a failure, unlike having none
    // to begin with.
    auto twice = request("/redirect/http/redirect/http/honest");
    twice.limits.redirects = 1;
    EXPECT_EQ(fetch(twice).failure, Failure::Redirect);

    // The first starts on HTTPS and is sent to HTTP; the second starts on HTTP, moves up to HTTPS
    // and is then sent down again. Five hops are allowed, so the count cannot be what makes them
    // fail.
    for (const auto& downgrade : {request("/redirect/http/honest", true),
                                  request("/redirect/https/redirect/http/honest")}) {
        auto followed = downgrade;
        followed.limits.redirects = 5;
        const auto outcome = fetch(followed);
        EXPECT_EQ(outcome.failure, Failure::Redirect) << followed.url << " " << outcome.text;
        EXPECT_TRUE(body.empty());
    }
    auto secure = request("/redirect/https/honest");
    secure.limits.redirects = 1;
    EXPECT_TRUE(fetch(secure).ok());
    EXPECT_EQ(platform::asText(body), "hello");
}

}  // namespace
