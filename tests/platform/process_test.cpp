/*
 * Runs real programs and checks what comes back: arguments, output, exit code, the time limit and
 * failures to start, both for programs waited for and for detached ones.
 */
#include "platform/process.h"

#include <gmock/gmock.h>

#include <thread>

#include "platform/files.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(Process, ArgumentsArriveUntouchedAndLongOutputDoesNotBlock) {
    // The shell takes the last argument as $0; another shell on the way would split or expand it.
    // The echoed line is 10 bytes, which with the zeros makes 1,000,010.
    const auto result = runProcess(
        {{"sh", "-c", "echo \"$0\"; head -c 1000000 /dev/zero; exit 3", "a b;$HOME"}}, 60s);

    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_THAT(result.output, testing::StartsWith("a b;$HOME\n"));
    EXPECT_EQ(result.output.size(), 1000010);
}

TEST(Process, IsKilledAtTheLimitEvenAfterClosingItsOutput) {
    // Both outputs close at once, so their end must not be taken for the program's end.
    EXPECT_EQ(runProcess({{"sh", "-c", "exec sleep 600 >&- 2>&-"}}, 50ms).error,
              std::errc::timed_out);
}

TEST(Process, MissingProgramIsReported) {
    EXPECT_EQ(runProcess({{"/no/such/program"}}, 60s).error, std::errc::no_such_file_or_directory);
    EXPECT_EQ(startDetached({{"/no/such/program"}}), std::errc::no_such_file_or_directory);
}

TEST(Process, DetachedProgramRunsInItsFolder) {
    ASSERT_FALSE(createFolders("there"));
    ASSERT_FALSE(startDetached({{"touch", "done"}, "there"}));
    // A detached program cannot be waited for, so its file is polled for, up to about 30 seconds.
    for (int i = 0; i < 3000 && !isFile("there/done"); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(isFile("there/done"));
}

}  // namespace
}  // namespace platform
