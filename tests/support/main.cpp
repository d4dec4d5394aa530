#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include "tests/support/temp_home.h"

namespace {

class FreshHomeForEachTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { home_.emplace(); }
    void OnTestEnd(const testing::TestInfo&) override { home_.reset(); }

    std::optional<test::TempHome> home_;
};

// CTest would count the process as skipped, whatever its status, once GoogleTest has printed a
// skip. This listener hears of a test's results first and ends the process before that.
class SkipIsFailure : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& test) override {
        if (test.result()->Skipped()) {
            std::cerr << test.name() << " did not run, which is a failure in CI\n";
            std::_Exit(EXIT_FAILURE);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    // No test may open a window on the developer's screen, or depend on their time zone or proxy.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "http_proxy", "https_proxy", "all_proxy",
                             "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
        unsetenv(name);
    }
    setenv("TZ", "KST-9", 1);

    testing::InitGoogleMock(&argc, argv);
    auto& listeners = testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new FreshHomeForEachTest);
    if (const char* ci = std::getenv("CI"); ci && std::string_view(ci) == "true") {
        listeners.Append(new SkipIsFailure);
    }
    const test::TempHome homeOfSuiteSetUp;
    // Without a session's runtime folder Qt makes one in the temporary folder, and leaves it there.
    std::optional<test::ScopedVariable> runtime;
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        const auto folder = test::home() / "session";
        std::filesystem::create_directory(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        runtime.emplace("XDG_RUNTIME_DIR", folder.string());
    }
    return RUN_ALL_TESTS();
}
