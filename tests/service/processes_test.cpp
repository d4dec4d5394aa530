/*
 * Checks the listing, signalling, describing and ending of processes against real children. The
 * tests start a Sleeper, whose constructor returns only once the child's image path is that of the
 * copied program, so a lookup cannot catch it between fork and exec. The copies lie in a scratch
 * folder named after the test process, which a test removes as its last step; the Sleeper's
 * destructor then kills and reaps the child.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "common/processes.h"
#include "common/strings.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

/// A child that runs a copy of /bin/sleep under a name of the test's choosing.
class Sleeper {
public:
    // A copy, because the kernel would resolve a symbolic link and show the child as /bin/sleep.
    explicit Sleeper(const fs::path& program) : program_(program) {
        fs::create_directories(program.parent_path());
        fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
        id_ = fork();
        if (id_ == 0) {
            // The 60 seconds bound the child's life if the test dies before the destructor runs.
            execl(program.c_str(), program.c_str(), "60", nullptr);
            // _exit() keeps the forked copy from running the test program's exit handlers or
            // flushing its buffered output a second time.
            _exit(127);
        }
        while (Util::Process::GetImagePath(id_) != program.string()) {
            std::this_thread::sleep_for(5ms);
        }
    }
    ~Sleeper() {
        // SIGKILL ends a stopped child too, and waitpid() then clears the zombie.
        kill(id_, SIGKILL);
        waitpid(id_, nullptr, 0);
    }

    [[nodiscard]] pid_t id() const { return id_; }
    [[nodiscard]] const fs::path& program() const { return program_; }

private:
    fs::path program_;
    pid_t id_;
};

// An empty name gives the process's folder itself, which the tests hand to remove_all().
fs::path scratch(const char* name) {
    return fs::temp_directory_path() / ("zevra-processes-" + std::to_string(getpid())) / name;
}

TEST(ProcessInfoList, MatchesFullPathsAndFileNamesWithoutCase) {
    const Sleeper sleeper(scratch("Bin/jxQM"));
    struct Case {
        std::string pattern;
        bool found;
    };
    // A pattern with a folder must match the whole path, and one without must match the whole file
    // name: "JXQM" finds jxQM, but its beginning "jxQ" does not.
    const Case cases[] = {
        {sleeper.program().string(), true},
        {Util::String::ToUpper(sleeper.program().string()), true},
        {"JXQM", true},
        {(scratch("other") / "jxQM").string(), false},
        {"jxQ", false},
    };
    for (const auto& [pattern, found] : cases) {
        CProcessInfoList list({pattern});
        list.Refresh();
        const auto ids = list.GetItems();
        EXPECT_EQ(std::ranges::find(ids, sleeper.id()) != ids.end(), found) << pattern;
    }
    fs::remove_all(scratch(""));
}

// To another user a process shows only the kernel's name, which any program can take.
TEST(ProcessInfoList, FindsNoProcessWhoseProgramItCannotRead) {
    if (getuid() != 0) {
        GTEST_SKIP() << "needs root, to look as another user";
    }
    const Sleeper sleeper(scratch("jxQM"));
    // Root rights cannot be regained once dropped, so a forked child does the looking and reports
    // by exit status: 0 not found, 1 found, 2 could not change user.
    const pid_t looker = fork();
    if (looker == 0) {
        // The group goes first, since after setuid() the process may no longer change it.
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(2);
        }
        CProcessInfoList list({"jxQM"});
        list.Refresh();
        const auto ids = list.GetItems();
        _exit(std::ranges::find(ids, sleeper.id()) != ids.end() ? 1 : 0);
    }
    // If waitpid() fails, the -1 stays, and WIFEXITED(-1) is false, so the test fails.
    int status = -1;
    waitpid(looker, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: found by its name";
    fs::remove_all(scratch(""));
}

TEST(ProcessSignal, ReachesOnlyAProcessThatStillRunsTheListedProgram) {
    const Sleeper sleeper(scratch("listed"));
    EXPECT_FALSE(Util::Process::Signal(sleeper.id(), "/usr/bin/other", SIGTERM));
    EXPECT_FALSE(Util::Process::HasEnded(sleeper.id()));
    EXPECT_TRUE(Util::Process::Signal(sleeper.id(), sleeper.program().string(), SIGTERM));
    // The test reaps the child itself, as only the wait status tells that SIGTERM ended it.
    int status = 0;
    waitpid(sleeper.id(), &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    fs::remove_all(scratch(""));
}

// A process that ended before it was described has no program to compare a later one with.
TEST(ProcessDescribe, LeavesOutAProcessThatHasEnded) {
    const pid_t ended = fork();
    if (ended == 0) {
        _exit(0);
    }
    // Until it is reaped, an ended child keeps its id as a zombie; this wait makes the id truly
    // gone.
    waitpid(ended, nullptr, 0);
    const Sleeper sleeper(scratch("described"));
    const auto described = Util::Process::Describe({ended, sleeper.id()});
    ASSERT_EQ(described.size(), 1U);
    EXPECT_EQ(described[0].id, sleeper.id());
    EXPECT_EQ(described[0].imagePath, sleeper.program().string());
    fs::remove_all(scratch(""));
}

TEST(ProcessImagePath, OfAReplacedProgramIsItsPath) {
    const Sleeper sleeper(scratch("replaced"));
    // Linux adds " (deleted)" to the executable's link in /proc once the file is removed; the
    // expected path is without it.
    fs::remove(sleeper.program());
    EXPECT_EQ(Util::Process::GetImagePath(sleeper.id()), sleeper.program().string());
    fs::remove_all(scratch(""));
}

TEST(ProcessEndAll, KillsWhatIgnoresClosingAndReportsNothingLeft) {
    const Sleeper sleeper(scratch("stubborn"));
    // A stopped process does not act on SIGTERM: only the kill that follows ends it.
    kill(sleeper.id(), SIGSTOP);
    // EndAll() takes descriptions, not bare ids, so Describe() first pairs the id with its
    // program.
    const auto left = Util::Process::EndAll(Util::Process::Describe({sleeper.id()}),
                                            std::chrono::milliseconds(400));
    EXPECT_TRUE(left.empty());
    fs::remove_all(scratch(""));
}

}  // namespace
