#include "agent/core/request.h"

#include <gtest/gtest.h>

#include <tuple>

#include "agent/core/http.h"
#include "agent/core/response.h"
#include "common/json.h"

namespace {

using handler::Request;

TEST(Request, TakesModuleAndCommandFromEitherMember) {
    const struct {
        const char *json, *module, *cmd;
    } cases[] = {
        {R"({"module":"M","cmd":" hash "})", "M", " hash "},
        {R"({"cmd":"M . hash"})", "M", "hash"},
        {R"({"module":"X","cmd":"M.hash"})", "X", "hash"},
        {R"({"cmd":"a.b.c"})", "", "b"},
        {R"({"cmd":".."})", "", ""},
        {R"({"module":"M","cmd":"hash")", "", ""},
        {R"(["module","cmd"])", "", ""},
    };
    for (const auto& [json, module, cmd] : cases) {
        const Request request(json, "", "");
        EXPECT_EQ(request.getModule(), module) << json;
        EXPECT_EQ(request.getCmd(), cmd) << json;
        EXPECT_EQ(request.getOptions(), Json::Value(Json::objectValue)) << json;
    }
}

// Each as Util::Json's getters read it: a string or an integer, or the number that a string starts
// with; anything else is absent.
TEST(Request, ReadsItsSessionIdRequestIdAndReplyTypeAsTheGettersDo) {
    const struct {
        const char *json, *sid;
        int rid;
        const char* replyType;
    } cases[] = {
        {R"({"sid":7,"rid":"17x","rtype":"IFRAME","ridx":3,"si":"no","Sid":"no"})", "7", 17,
         "IFRAME"},
        {R"({"sid":null,"rid":2.5,"rtype":["x"]})", "", 0, ""},
        {R"({"rtype":1,"rid":-4,"sid":"a","rid_":9})", "a", -4, "1"},
        {R"({"rid":4294967296,"sid":{}})", "", 0, ""},
        {R"([{"sid":"a","rid":1}])", "", 0, ""},
    };
    for (const auto& [json, sid, rid, replyType] : cases) {
        const Request request(json, "", "");
        EXPECT_EQ(request.getSid(), sid) << json;
        EXPECT_EQ(request.getRid(), rid) << json;
        EXPECT_EQ(request.getReplyType(), replyType) << json;
    }
}

TEST(Request, ClientIdIsTheFifthDigestOfBrowserAndReferrer) {
    EXPECT_EQ(Request("", "https://bank.example/", "Chrome/120 Safari/537").getClientId(),
              "1a5fe1837a03d4e1a79e4ec1fa362ef735f2f8251adf9ed9d070e10ddfbcfa1d");
    for (const auto& [userAgent, name] : {std::pair{"Chrome/42 Safari/537 Edge/12", "edge"},
                                          {"Chrome/42 OPR/29", "opera"},
                                          {"Trident/7.0", "ie"},
                                          {"", "unknown"}}) {
        EXPECT_EQ(QMUtil::getBrowserNameFromUserAgent(userAgent), name);
    }
}

TEST(Request, ClientIdCoversTheOriginAndWithoutHeadersTheSid) {
    const auto id = [](const char* sid, std::string referrer, std::string origin) {
        return Request(std::string(R"({"sid":")") + sid + "\"}", std::move(referrer), "Chrome/120",
                       std::move(origin))
            .getClientId();
    };
    // A sandboxed frame of the bank's page sends its URL with an opaque origin.
    EXPECT_NE(id("A", "https://bank.example/", "null"), id("A", "https://bank.example/", ""));
    EXPECT_EQ(id("A", "https://bank.example/", "null"), id("B", "https://bank.example/", "null"));
    EXPECT_NE(id("A", "https://bank.example/", ""),
              id("A", "https://bank.example/", "https://bank.example"));
    EXPECT_EQ(id("A", "", "https://evil.example"), id("B", "", "https://evil.example"));
    EXPECT_NE(id("A", "", "https://bank.example"), id("A", "", "https://evil.example"));
    EXPECT_NE(id("A", "", "null"), id("A", "", ""));
    EXPECT_NE(id("A", "", "null"), id("B", "", "null"));
    // A sid that spells an origin is still no origin.
    EXPECT_NE(id("https://evil.example", "", ""), id("A", "", "https://evil.example"));
}

TEST(Request, SiteIsTheOriginElseThatOfTheReferrer) {
    for (const auto& [referrer, origin, site] :
         {std::tuple{"https://bank.example:8443/pay?x=1", "", "https://bank.example:8443"},
          {"https://bank.example/", "https://shop.example", "https://shop.example"},
          {"https://bank.example", "null", "null"},
          {"", "null", "null"}}) {
        EXPECT_EQ(Request("{}", referrer, "", origin).getSite(), site) << referrer << origin;
    }
}

TEST(HttpRequest, DecodesEscapesAndPlusAndLeavesAStrayPercentAsItIs) {
    using namespace std::string_literals;
    const struct {
        std::string encoded, variable, path;
    } cases[] = {
        {"", "", ""},
        {"%7B%22a%22%3A+1%7D", R"({"a": 1})", R"({"a":+1})"},
        {"a+b%2Bc%20d", "a b+c d", "a+b+c d"},
        {"%41%4a%4A", "AJJ", "AJJ"},
        {"100%", "100%", "100%"},
        {"%4", "%4", "%4"},
        {"%zz%%41", "%zz%A", "%zz%A"},
        {"%00x", "\0x"s, "\0x"s},
    };
    for (const auto& [encoded, variable, path] : cases) {
        SCOPED_TRACE(encoded);
        const agent::HttpRequest request{
            .method = "POST", .target = "/" + encoded, .body = "x=1&v=" + encoded};
        EXPECT_EQ(request.getVar("v"), variable);
        EXPECT_EQ(request.uri(), "/" + path);
    }
}

TEST(Response, DataSucceedsUnlessNullOrAnObjectWithoutCodeZero) {
    for (const auto& [data, succeeds] : {std::pair{R"({"code":0})", true},
                                         {"[]", true},
                                         {R"("")", true},
                                         {R"({"code":"0"})", false},
                                         {"{}", false},
                                         {"null", false}}) {
        EXPECT_EQ(handler::makeSuccessResponse(Util::Json::Parse(data)).isDataSuccess(), succeeds)
            << data;
    }
}

}  // namespace
