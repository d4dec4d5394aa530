/*
 * Checks how Windows-style path text becomes native paths and back, how names and mounts are made
 * fit for that, and where the program's own folders lie. The path tests build small trees under
 * the test home and resolve text against them, through either the drives found there or a list
 * passed in. The folder tests set environment variables for a scope and ask again, so a remembered
 * answer would fail them.
 */
#include "platform/paths.h"

#include <gmock/gmock.h>

#include "platform/code_page.h"
#include "platform/drives.h"
#include "tests/support/files.h"
#include "tests/support/locations.h"
#include "tests/support/temp_home.h"

namespace platform {
namespace {

TEST(Paths, ExistingNamesMatchInAnyCaseAndNewOnesKeepTheirs) {
    const Path folder = homeFolder() / "NPKI/USER/cn=홍길동";
    test::writeFile(folder / "kmCert.der", "");
    // Differs in case from the tree on disk at every level below the home folder, and is in the
    // code page rather than UTF-8.
    const auto text = pathText(homeFolder()) + "\\npki\\User/CN=홍길동\\"_ko;

    EXPECT_EQ(nativePath(text + "KmCert.der"), folder / "kmCert.der");
    // No such file exists, so its last name keeps the case given, while the folders before it
    // still take theirs from the disk.
    EXPECT_EQ(nativePath(text + "KmPri.key"), folder / "KmPri.key");
}

TEST(Paths, DriveLettersNameTheirMountPoints) {
    std::filesystem::create_directories(test::home() / "media/E");
    EXPECT_EQ(nativePath("e:\\NPKI\\x"), test::home() / "media/E/NPKI/x");
}

// A disk that others may have prepared shows nothing behind a link that leaves it; a fixed disk
// beside the system's is the user's own, and its links lead where they point.
TEST(Paths, OnlyADiskFromOthersKeepsItsLinksFromLeavingIt) {
    const Path disk = test::home() / "disk";
    const Path keys = test::home() / "home/keys";
    std::filesystem::create_directories(disk / "NPKI/own");
    std::filesystem::create_directories(keys);
    std::filesystem::create_directory_symlink(keys, disk / "NPKI/linked");
    const std::pair<DriveKind, bool> cases[] = {
        {DriveKind::Fixed, true},    {DriveKind::Removable, false}, {DriveKind::Optical, false},
        {DriveKind::Network, false}, {DriveKind::Ram, false},
    };
    for (const auto& [kind, followed] : cases) {
        // An explicit list makes the outcome depend on the kind alone and not on what this machine
        // has mounted.
        const std::vector<Drive> drives = {{kSystemDrive, "/", DriveKind::Fixed},
                                           {'E', disk, kind}};
        EXPECT_EQ(nativePath("E:\\NPKI\\own\\x", drives), disk / "NPKI/own/x");
        // The link on the disk points to a folder outside it. Where it may not be followed the
        // result is an empty path, not the path of the link.
        EXPECT_EQ(nativePath("E:\\NPKI\\linked\\x", drives),
                  followed ? disk / "NPKI/linked/x" : Path())
            << static_cast<int>(kind);
    }
}

TEST(Paths, TextWithoutABaseNamesNothing) {
    using namespace std::string_view_literals;
    // In turn: no drive letter, a letter with no mount, an embedded NUL and no text. The sv suffix
    // keeps the NUL and what follows it; a plain C string would end at "/tmp/a".
    for (const auto text : {"\\NPKI\\x"sv, "F:\\NPKI"sv, "/tmp/a\0b"sv, ""sv}) {
        EXPECT_EQ(nativePath(text), Path()) << text;
    }
}

TEST(Paths, NamesOutsideTheCodePageSurviveTheRoundTrip) {
    // Holds a letter the code page lacks, a backslash that is part of a name, a byte that is not
    // valid UTF-8, and a Hangul syllable that converts normally.
    const Path path = "/home/josé/a\\b/\xFE/홍";
    EXPECT_EQ(nativePath(pathText(path)), path);
}

TEST(Paths, DistinguishedNameStaysOneName) {
    // Separators and the line break become percent escapes, so the dots between them are harmless
    // and stay; a name that is nothing but ".." is escaped as a whole, because it would mean the
    // parent folder.
    EXPECT_EQ(fileNameForDn("cn=a/../b\\c\n,o=x"), "cn=a%2F..%2Fb%5Cc%0A,o=x");
    EXPECT_EQ(fileNameForDn(".."), "%2E%2E");
    EXPECT_EQ(fileNameForDn("cn=홍길동(A.B)"_ko), "cn=홍길동(A.B)"_ko);

    // The literal is split because a hex escape would otherwise swallow the digits after it. Were
    // these bytes decoded as escapes, they would read "../x" and the result would leave /base.
    const auto forgedEscapes = fileNameForDn(
        "\xFF"
        "2E\xFF"
        "2E\xFF"
        "2Fx");
    EXPECT_EQ(nativePath("/base/" + forgedEscapes).parent_path(), "/base");
}

TEST(Drives, KindsComeFromMountsAndSysfs) {
    const Path sysfs = test::home() / "sys";
    // The removable flag belongs to the disk, but the mount names the partition 8:17, so the
    // lookup has to go from sdb1 up to sdb.
    test::writeFile(sysfs / "devices/sdb/removable", "1\n");
    test::writeFile(sysfs / "devices/sdb/sdb1/partition", "1\n");
    std::filesystem::create_directories(sysfs / "dev/block");
    std::filesystem::create_symlink(sysfs / "devices/sdb/sdb1", sysfs / "dev/block/8:17");

    // Eight mounts give six drives: the root and the fuse mount are left out. The \040 is an
    // escaped space, and 8:2, which has no sysfs entry here, counts as fixed.
    const auto drives = parseMounts(
        "22 1 8:1 / / rw shared:1 - ext4 /dev/sda1 rw\n"
        "23 22 0:5 / /mnt/scratch rw - tmpfs tmpfs rw\n"
        "40 22 8:17 / /media/kim/MY\\040KEYS rw shared:9 - vfat /dev/sdb1 rw\n"
        "41 22 8:2 / /mnt/data rw - ext4 /dev/sda2 rw\n"
        "42 22 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
        "43 22 0:50 / /mnt/share rw - cifs //server/share rw\n"
        "44 22 0:51 / /media/nas rw - nfs4 server:/export rw\n"
        "45 22 0:52 / /mnt/fuse rw - fuse.portal portal rw\n",
        sysfs);

    using testing::_;
    using testing::ElementsAre;
    using testing::FieldsAre;
    EXPECT_THAT(drives, ElementsAre(FieldsAre(_, Path("/mnt/scratch"), DriveKind::Ram),
                                    FieldsAre(_, Path("/media/kim/MY KEYS"), DriveKind::Removable),
                                    FieldsAre(_, Path("/mnt/data"), DriveKind::Fixed),
                                    FieldsAre(_, Path("/media/cdrom"), DriveKind::Optical),
                                    FieldsAre(_, Path("/mnt/share"), DriveKind::Network),
                                    FieldsAre(_, Path("/media/nas"), DriveKind::Network)));
}

TEST(Folders, DataFolderFollowsTheVariablesOfTheMoment) {
    const auto folder = [] { return dataFolder().native(); };
    {
        const test::ScopedVariable root("ZEVRA_HOME", "/first");
        EXPECT_EQ(folder(), "/first/home/.local/share/zevra");
        EXPECT_EQ(folder(), "/first/home/.local/share/zevra");
    }
    {
        // The trailing slash must not be doubled in the result, and the relative value set next is
        // resolved against the current directory.
        const test::ScopedVariable root("ZEVRA_HOME", "/second/");
        EXPECT_EQ(folder(), "/second/home/.local/share/zevra");
        const test::ScopedVariable relative("ZEVRA_HOME", "third");
        EXPECT_EQ(folder(), std::filesystem::current_path() / "third/home/.local/share/zevra");
    }
    const test::ScopedVariable root("ZEVRA_HOME", "");
    const test::ScopedVariable home("HOME", "/home/kim");
    const test::ScopedVariable noData("XDG_DATA_HOME", "");
    {
        const test::ScopedVariable data("XDG_DATA_HOME", "/data");
        EXPECT_EQ(folder(), "/data/zevra");
        // A relative XDG_DATA_HOME is ignored, so the answer falls back to the folder under HOME.
        const test::ScopedVariable relative("XDG_DATA_HOME", "data");
        EXPECT_EQ(folder(), "/home/kim/.local/share/zevra");
    }
    const test::ScopedVariable other("HOME", "/home/lee");
    EXPECT_EQ(folder(), "/home/lee/.local/share/zevra");
}

TEST(Folders, RuntimeFolderIsMadeInsideASessionsFolderAndNeverMakesOneThatHasGone) {
    const Path base = test::home();
    const test::ScopedVariable root("ZEVRA_HOME", "");
    const test::ScopedVariable user("HOME", base.string());
    const test::ScopedVariable noData("XDG_DATA_HOME", "");
    const Path session = base / "session-of-the-test";
    std::filesystem::create_directory(session);
    {
        const test::ScopedVariable runtime("XDG_RUNTIME_DIR", session.string());
        EXPECT_EQ(runtimeFolder(), session / "zevra");
        EXPECT_TRUE(std::filesystem::is_directory(session / "zevra"));
    }
    // This folder is never created. The runtime folder then moves under the data folder, and
    // asking for it must not bring the session's folder into being.
    const Path ended = base / "ended-session";
    const test::ScopedVariable runtime("XDG_RUNTIME_DIR", ended.string());
    EXPECT_EQ(runtimeFolder(), base / ".local/share/zevra/run");
    EXPECT_FALSE(std::filesystem::exists(ended));
}

TEST(Folders, InstallationIsFoundFromTheRunningCode) {
    EXPECT_EQ(libFolder(), canonical(test::buildDir()) / "lib");
}

}  // namespace
}  // namespace platform
