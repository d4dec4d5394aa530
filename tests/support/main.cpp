#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <utility>

#include "tests/support/temp_home.h"

namespace {

class FreshHomeForEachTest : public testing::EmptyTestEventListener {
public:
    /// Removes the running test's home at once.
    void end() { home_.reset(); }

private:
    void OnTestStart(const testing::TestInfo&) override { home_.emplace(); }
    void OnTestEnd(const testing::TestInfo&) override { home_.reset(); }

    std::optional<test::TempHome> home_;
};

// CTest would count the process as skipped, whatever its status, once GoogleTest has printed a
// skip. This listener hears of a test's results first and ends the process before that, removing
// first the homes that the process would have removed at its end.
class SkipIsFailure : public testing::EmptyTestEventListener {
public:
    explicit SkipIsFailure(std::function<void()> removeHomes)
        : removeHomes_(std::move(removeHomes)) {}

private:
    void OnTestEnd(const testing::TestInfo& test) override {
        if (test.result()->Skipped()) {
            std::cerr << test.name() << " did not run, which is a failure in CI\n";
            removeHomes_();
            std::_Exit(EXIT_FAILURE);
        }
    }

    std::function<void()> removeHomes_;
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
    auto* const freshHome = new FreshHomeForEachTest;
    listeners.Append(freshHome);
    std::optional<test::TempHome> homeOfSuiteSetUp;
    if (const char* ci = std::getenv("CI"); ci && std::string_view(ci) == "true") {
        listeners.Append(new SkipIsFailure([&] {
            freshHome->end();
            homeOfSuiteSetUp.reset();
        }));
    }
    homeOfSuiteSetUp.emplace();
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
