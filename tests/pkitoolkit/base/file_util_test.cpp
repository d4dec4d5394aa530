/*
 * Checks FileUtil against real files, mostly through relative paths, and looks at the results with
 * shell commands and helpers rather than with FileUtil itself. Besides return values and
 * exceptions, the tests check what is left on disk: file modes, old contents after a failed save,
 * and neighbours of a removed directory.
 */
#include "pkitoolkit/src/util/file_util.h"

#include <sys/resource.h>

#include <csignal>

#include "pkitoolkit/src/asn1/runtime/encoded.h"
#include "tests/pkitoolkit/expect_failure.h"
#include "tests/support/command.h"

namespace {

TEST(FileUtil, SavesAndLoadsUnderAKoreanPath) {
    const char* path = "인증서\\홍길동/signPri.key"_ko.c_str();
    EXPECT_FAILURE(NullPointerException, 1006, "쓰기 모드", FileUtil::save(path, "key", true));
    // save does not create directories, as the failure above shows, so this has to come first.
    ASSERT_TRUE(FileUtil::makepath(path, true));
    EXPECT_EQ(FileUtil::save(path, "key", false), 3);
    // With false an existing file is refused. Empty data is refused below even though true allows
    // overwriting.
    EXPECT_FAILURE(FileExistException, 1004, "홍길동", FileUtil::save(path, "other", false));
    EXPECT_FAILURE(NullPointerException, 1008, "데이타", FileUtil::save(path, ByteArray(), true));
    FileUtil::append(path, "+");

    EXPECT_EQ(test::readText("인증서/홍길동/signPri.key"), "key+");
    // Only the owner may read or write the saved file.
    EXPECT_EQ(test::modeOf("인증서/홍길동/signPri.key"), 0600U);
    EncodedBuffer buffer;
    EncodedBuffer* out = &buffer;
    EXPECT_EQ(FileUtil::load(path, &out), 4);
    EXPECT_EQ(platform::asText(buffer.bytes()), "key+");
}

TEST(FileUtil, ShortWriteLeavesTheOldFileAndNothingElse) {
    test::writeFile("keys/signPri.key", "old");
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    // The hard limit stays as it was, since an unprivileged process could not raise it again.
    const rlimit fourBytes{4, before.rlim_max};
    // Going over the limit raises SIGXFSZ, which would end the process; when it is ignored, the
    // write just comes up short, 4 of 7 bytes.
    std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &fourBytes);
    // The result is kept and checked later, because the limit covers the whole process and would
    // also cut off other files written before it is restored.
    const auto refused = test::failsWith<QMPKI::FileWrittingSizeException>(
        1013, "총길이 : 7, 쓴길이 : 4",
        [] { FileUtil::save("keys/signPri.key", "new key", true); });
    setrlimit(RLIMIT_FSIZE, &before);

    EXPECT_TRUE(refused);
    EXPECT_EQ(test::readText("keys/signPri.key"), "old");
    // Would also list a temporary file left behind by the failed save.
    EXPECT_EQ(test::shell("ls -A keys"), "signPri.key\n");
}

TEST(FileUtil, LoadRefusesMissingAndEmptyFiles) {
    test::writeFile("empty", "");
    ByteArray out;
    EXPECT_FAILURE(FileNotFoundException, 1001, "존재하지", FileUtil::load("missing", &out));
    // An empty file gives the same exception and code as a missing one; only the message differs.
    EXPECT_FAILURE(FileNotFoundException, 1001, "사이즈가 0", FileUtil::load("empty", &out));
}

TEST(FileUtil, RenameAndRemoveDirTouchNothingElse) {
    test::shell("mkdir -p tree/inner kept; touch tree/inner/.hidden kept/a kept/b");
    test::shell("ln -s ../kept tree/link; ln -s kept link");
    // The target exists, so nothing is renamed although 0 is returned; the listing at the end
    // still has both files.
    EXPECT_EQ(FileUtil::rename("kept/a", "kept/b"), 0);
    // Links must be removed and not followed, even with a trailing slash, or the files in kept
    // would go too. Missing and empty paths also give 1.
    for (const char* path : {"tree", "link/", "missing", ""}) {
        EXPECT_EQ(FileUtil::removeDir(path), 1) << path;
    }
    EXPECT_EQ(test::shell("find . -mindepth 1 | sort"), "./kept\n./kept/a\n./kept/b\n");
}

TEST(FileUtil, GivesFileTimesInLocalTime) {
    test::shell("touch -d '2024-02-29 12:00:00 UTC' file");
    ByteArray text;
    // Returns the length of the text, 19 characters.
    EXPECT_EQ(FileUtil::getLastModificationTime("file", &text), 19);
    EXPECT_EQ(text.text(), "2024-02-29 21:00:00");
}

}  // namespace
