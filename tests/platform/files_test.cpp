/*
 * Runs the file functions against real files under relative paths in the working directory. The
 * program defines its own rename, which asks beforeRename before each move, so a test can fail or
 * kill the write at a chosen step. The key tests start from a stored pair "old" and check that an
 * interrupted write never leaves one half new. The others cover the limit on reading, the rolling
 * of logs and the choice of a free name by writers that run at once.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "platform/code_page.h"
#include "platform/key_files.h"
#include "tests/support/files.h"

namespace {

/// Decides the fate of each rename: true makes it fail.
std::function<bool()> beforeRename;

}  // namespace

// A definition in the program is found before the C library's, so the code under test lands here
// without knowing it. The real move goes through renameat, since calling rename again would
// recurse. While beforeRename is empty, moves pass straight through.
extern "C" int rename(const char* from, const char* to) noexcept {
    if (beforeRename && beforeRename()) {
        errno = EIO;
        return -1;
    }
    return renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace platform {
namespace {

using testing::AnyOf;
using testing::ElementsAre;

std::error_code writePair(const std::string& certificate, const std::string& key) {
    return writeKeyFiles(
        {{"keys/user/cert", asBytes(certificate)}, {"keys/user/key", asBytes(key)}});
}

// Joins both halves so that one comparison sees a mismatch: a half-finished write would read
// "new+old".
std::string storedPair() {
    return test::readText("keys/user/cert") + "+" + test::readText("keys/user/key");
}

class KeyFiles : public testing::Test {
protected:
    static constexpr int kRenames = 3;  // The journal, the certificate and the key.

    void SetUp() override { ASSERT_FALSE(writePair("old", "old")); }
    // The hook is global, so one left set would also meet the renames of later tests.
    void TearDown() override { beforeRename = nullptr; }

    // The listing matters as much as the contents: a journal or temporary file left behind fails
    // the test too.
    static void expectOnlyTheOldPair() {
        EXPECT_EQ(storedPair(), "old+old");
        EXPECT_THAT(listEntries("keys/user"), ElementsAre("keys/user/cert", "keys/user/key"));
    }
};

TEST_F(KeyFiles, AreForTheOwnerAlone) {
    EXPECT_EQ(test::modeOf("keys/user/key"), 0600);
    EXPECT_EQ(test::modeOf("keys/user"), 0700);
    EXPECT_EQ(test::modeOf("keys"), 0700);
}

TEST_F(KeyFiles, FullDiskLeavesTheOldPair) {
    rlimit usual{};
    getrlimit(RLIMIT_FSIZE, &usual);
    const rlimit small{100, usual.rlim_max};
    // Crossing the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error instead. Only the soft limit is lowered, so the usual
    // one can be restored; the key of 200 bytes exceeds the 100 allowed.
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const auto error = writePair("new", std::string(200, 'k'));
    setrlimit(RLIMIT_FSIZE, &usual);

    EXPECT_TRUE(error);
    expectOnlyTheOldPair();
}

TEST_F(KeyFiles, FailedRenameLeavesTheOldPair) {
    for (int failing = 0; failing < kRenames; ++failing) {
        // The counter lives in the lambda and fails exactly one call. With failing = 1 the first
        // rename sees 1 and passes, the second sees 0 and fails, and later ones see negative
        // numbers and pass.
        beforeRename = [left = failing]() mutable { return left-- == 0; };
        EXPECT_TRUE(writePair("new", "new"));
        expectOnlyTheOldPair();
    }
}

TEST_F(KeyFiles, CrashAtAnyRenameLeavesAMatchingPair) {
    for (int fatal = 0; fatal < kRenames; ++fatal) {
        // The round before may have ended with the new pair, so each starts again from the old
        // one.
        ASSERT_FALSE(writePair("old", "old"));
        const auto crash = [fatal] {
            beforeRename = [left = fatal]() mutable { return left-- == 0 && raise(SIGKILL); };
            static_cast<void>(writePair("new", "new"));
        };
        // The statement runs in a child process, so the kill and the hook set there do not touch
        // this one; only the files the child left behind carry over.
        EXPECT_EXIT(crash(), testing::KilledBySignal(SIGKILL), "");

        // Recovery may go back or forward, depending on how far the write came, but must not mix
        // the two pairs.
        finishInterruptedWrite("keys/user");
        EXPECT_THAT(storedPair(), AnyOf("old+old", "new+new"));
    }
}

TEST(Files, ReadingRefusesPipesAndWhatIsTooLarge) {
    test::writeFile("five", "12345");
    mkfifo("pipe", 0600);

    // The limit is inclusive: five bytes pass a limit of 5 and are refused at 4.
    EXPECT_EQ(readFile("five", 5), toBytes("12345"));
    EXPECT_FALSE(readFile("five", 4));
    EXPECT_FALSE(readFile("pipe"));
    EXPECT_TRUE(writeFile("pipe", asBytes("x")));
}

TEST(Files, LogsAreUtf8) {
    appendToLog("log/a.txt", "하나\n"_ko);
    appendToLog("log/a.txt", "둘\n"_ko);
    EXPECT_EQ(test::readText("log/a.txt"), "하나\n둘\n");
}

// The log stays open, yet a file that another process removed or rolled is written again by name.
TEST(Files, ALogRollsAtItsSizeKeepsItsCountAndFollowsItsName) {
    const LogRolling rolling{10, 2};
    for (const char* line : {"1111\n", "2222\n", "3333\n", "4444\n", "5555\n", "666666\n"}) {
        appendToLog("log/b.txt", line, rolling);
    }
    EXPECT_EQ(test::readText("log/b.txt"), "666666\n");
    EXPECT_EQ(test::readText("log/b.txt.1"), "5555\n");
    EXPECT_EQ(test::readText("log/b.txt.2"), "3333\n4444\n");
    EXPECT_FALSE(std::filesystem::exists("log/b.txt.3"));

    // A line that exceeds the limit by itself is still written whole, in a file of its own.
    appendToLog("log/b.txt", "a line longer than the limit\n", rolling);
    EXPECT_EQ(test::readText("log/b.txt"), "a line longer than the limit\n");
    EXPECT_EQ(test::readText("log/b.txt.1"), "666666\n");

    std::filesystem::remove("log/b.txt");
    appendToLog("log/b.txt", "x\n");
    // A descriptor kept open follows the renamed file, so without a check of the name "y" would
    // end up in b.txt.old.
    std::filesystem::rename("log/b.txt", "log/b.txt.old");
    appendToLog("log/b.txt", "y\n");
    EXPECT_EQ(test::readText("log/b.txt"), "y\n");
    EXPECT_EQ(test::readText("log/b.txt.old"), "x\n");
}

TEST(Files, ANewFileTakesTheNextFreeNameAndReplacesNoneEvenWhenWrittenAtOnce) {
    test::writeFile("report.txt", "mine");
    test::writeFile("notes", "mine");
    Path written;
    ASSERT_FALSE(writeNewFile("notes", asBytes("new"), written));
    EXPECT_EQ(written, "notes (1)");

    constexpr int kWriters = 12;
    std::vector<Path> names(kWriters);
    std::vector<std::thread> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        // Each thread fills its own element of names, which is sized beforehand, so the threads
        // need no lock.
        writers.emplace_back([&names, writer] {
            EXPECT_FALSE(writeNewFile("report.txt", asBytes(std::to_string(writer)),
                                      names[static_cast<size_t>(writer)]));
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(test::readText("report.txt"), "mine");
    std::set<std::string> contents;
    for (int number = 1; number <= kWriters; ++number) {
        EXPECT_TRUE(isFile("report (" + std::to_string(number) + ").txt")) << number;
    }
    for (int writer = 0; writer < kWriters; ++writer) {
        contents.insert(test::readText(names[static_cast<size_t>(writer)]));
    }
    // Twelve different contents show that no writer replaced another's file.
    EXPECT_EQ(contents.size(), static_cast<size_t>(kWriters));
    // The three others are report.txt, notes and "notes (1)", so the directory must have been
    // empty at the start.
    EXPECT_EQ(listFiles(".").size(), kWriters + 3U);
}

}  // namespace
}  // namespace platform
