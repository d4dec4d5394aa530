#include "agent/core/request.h"

#include <gtest/gtest.h>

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
