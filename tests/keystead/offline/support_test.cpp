#include "keystead/support/client_log.h"
#include "keystead/support/debug_trace.h"
#include "keystead/support/desktop.h"
#include "keystead/support/folder_listing.h"
#include "keystead/support/npki_folders.h"
#include "keystead/support/setup.h"
#include "keystead/support/text_helpers.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "tests/keystead/offline/toolkit.h"

namespace keystead {
namespace {

using platform::nativePath;
using test::home;
using testing::ElementsAre;

std::vector<std::string> entriesOf(const CStrArray& array) {
    return {array.begin(), array.end()};
}

TEST(NpkiFolders, EachMediumHasItsTemplate) {
    EXPECT_EQ(MakeNPKIPath("kIcA", "cn=a", kMediaRemovable, "E:\\"),
              "E:\\NPKI\\KICA\\User\\cn=a\\");
    // The drive counts only for removable media and is ignored here. "kica2" is not taken for KICA
    // and falls under "etc".
    EXPECT_EQ(MakeNPKIPath("kica2", "cn=a", kMediaHardDisk, "E:\\"),
              home().string() + "/home\\NPKI\\etc\\User\\cn=a\\");
    // Tokens, smart cards and a removable medium without a drive get a path with no base, which
    // nativePath turns into an empty one, so it cannot reach a real folder.
    for (const int medium : {kMediaToken, kMediaSmartCard, kMediaRemovable}) {
        const std::string path = MakeNPKIPath("QUILLMARK", "cn=a", medium,
                                              medium == kMediaToken ? "/lib/driver.so" : "");
        EXPECT_EQ(path, "\\NPKI\\Quillmark\\User\\cn=a\\");
        EXPECT_TRUE(nativePath(path).empty());
    }
    EXPECT_THAT(hardDiskBases(), ElementsAre(home() / "home", home() / "home/.local/share/zevra"));
}

TEST(NpkiFolders, ASubjectCannotLeaveItsFolder) {
    // Separators and control characters are percent-encoded, which leaves the dots harmless: "/"
    // becomes %2F, "\" %5C and the line break %0A. A subject that is nothing but ".." has its dots
    // encoded too.
    EXPECT_THAT(MakeNPKIPathForDigest("yessign", "cn=../..\\x\n", kMediaHardDisk, true),
                testing::EndsWith("\\User\\cn=..%2F..%5Cx%0A\\"));
    EXPECT_THAT(MakeNPKIPath("yessign", "..", kMediaHardDisk),
                testing::EndsWith("\\User\\%2E%2E\\"));
}

TEST(FolderListing, PatternsMatchInAnyCase) {
    for (const char* name : {"KmCert.DER", "signCert.der.bak", "a.k", "sub.der/x", "CaPubs"}) {
        test::writeFile(home() / "media/E/f" / name, "x");
    }
    CStrArray names;
    // Each call returns its own count but appends to the same array, so the four names at the end
    // come from counts of 1, 2, 1 and 0.
    EXPECT_EQ(ListDrives(names, DriveList::Writable), 1);
    EXPECT_EQ(ListFiles("E:\\F\\", "*.der*", names), 2);
    // Folder and pattern are joined, and either may bring the separator. The folder sub.der is
    // found here but was not counted among the files above.
    EXPECT_EQ(ListSubFolders("E:\\f", "\\*.*", names), 1);
    EXPECT_EQ(ListSubFolders("E:\\missing\\", "*.*", names), 0);
    EXPECT_THAT(entriesOf(names), ElementsAre("E:\\", "KmCert.DER", "signCert.der.bak", "sub.der"));
    ASSERT_TRUE(CopyFolderFiles("E:\\f", "E:\\copy"));
    EXPECT_EQ(ListFiles("E:\\copy\\", "*.*", names), 3);
    EXPECT_EQ(test::modeOf(home() / "media/E/copy/CaPubs"), 0600U);
}

TEST(ClientLog, EachRecordBeginsWithALineBreakAndTheTime) {
    WriteClientLog("before the set-up");
    librarySetup().programFolder = home().string() + "\\program\\";
    WriteClientLog("시작"_ko);
    // The %s has to come out as it is: the value is text, not a format.
    WriteClientLogPair("name", "100%s");
    librarySetup().programFolder.clear();
    const std::string stamp = "\r\n[0-9]{4}-[0-9-]{5} [0-9:]{8} ";
    EXPECT_THAT(test::readText(home() / "program/log/Client_log.log"),
                testing::MatchesRegex(stamp + "시작" + stamp + "name : 100%s"));
}

TEST(ClientLog, AListingOfSubfoldersKeepsARecordForEachFolderAndOneAtItsEnd) {
    for (const char* name : {"b", "a"}) {
        test::writeFile(home() / "User" / name / "signCert.der", "x");
    }
    librarySetup().programFolder = home().string() + "\\program\\";
    CStrArray names;
    // The folders are made as b, a but logged as a, b, two records for each and a closing one when
    // nothing is left.
    EXPECT_EQ(ListSubFolders(home().string() + "\\User\\", "*.*", names), 2);
    librarySetup().programFolder.clear();
    const std::string stamp = "\r\n[0-9]{4}-[0-9-]{5} [0-9:]{8} ";
    EXPECT_THAT(
        test::readText(home() / "program/log/Client_log.log"),
        testing::MatchesRegex(stamp + "bResult is true" + stamp + "wfd.dwFileAttributes = 10, a" +
                              stamp + "bResult is true" + stamp + "wfd.dwFileAttributes = 10, b" +
                              stamp + "bResult is false"));
}

// The log rolls before the record that would take it past 8 MiB, however many records a listing
// writes at once.
TEST(ClientLog, AListingsRecordsRollOneByOne) {
    for (const char* name : {"b", "a"}) {
        test::writeFile(home() / "User" / name / "signCert.der", "x");
    }
    const auto log = home() / "program/log/Client_log.log";
    constexpr size_t kLimit = 8U << 20U;
    const std::string stamp = "\r\n[0-9]{4}-[0-9-]{5} [0-9:]{8} ";
    const size_t stampSize = 2 + 19 + 1;
    // Room for the first folder's two records.
    const size_t room = stampSize + std::string("bResult is true").size() + stampSize +
                        std::string("wfd.dwFileAttributes = 10, a").size();
    test::writeFile(log, std::string(kLimit - room, 'x'));
    librarySetup().programFolder = home().string() + "\\program\\";
    CStrArray names;
    EXPECT_EQ(ListSubFolders(home().string() + "\\User\\", "*.*", names), 2);
    librarySetup().programFolder.clear();

    const std::string old = test::readText(log.string() + ".1");
    EXPECT_EQ(old.size(), kLimit);
    EXPECT_THAT(old.substr(kLimit - room), testing::MatchesRegex(stamp + "bResult is true" + stamp +
                                                                 "wfd.dwFileAttributes = 10, a"));
    EXPECT_THAT(test::readText(log),
                testing::MatchesRegex(stamp + "bResult is true" + stamp +
                                      "wfd.dwFileAttributes = 10, b" + stamp + "bResult is false"));
}

TEST(DebugTrace, DumpsRowsOfSixteenBytesUntilSwitchedOff) {
    const test::ScopedVariable listening("ZEVRA_DEBUG", "1");
    CDebugTrace trace;
    trace.SetTag("t");
    testing::internal::CaptureStderr();
    trace.Dump("data", platform::asBytes("0123456789abcdef\n"));
    trace.SwitchOff();
    trace.Trace("unheard");
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_THAT(lines, testing::StartsWith("[t]   data(17 bytes) START---"));
    EXPECT_THAT(lines, testing::HasSubstr(" 65 66 | 0123456789abcdef\n"));
    // The 17th byte has a row to itself: the 15 missing bytes are padded with 3 blanks each, 45 in
    // all, and the line break is shown as a dot.
    EXPECT_THAT(lines, testing::HasSubstr(" - 0a " + std::string(45, ' ') + "| .\n"));
    EXPECT_THAT(lines, testing::EndsWith("---\n[t]   log switch is OFF.\n"));
}

TEST(TextHelpers, KeepTheQuirksThatCallersRelyOn) {
    int position = 0;
    // With one dot, at index 8, the position ends just past it; with two, at 1 and 3, it ends on
    // the last one.
    EXPECT_EQ(CountToken("signCert.der", ".", position), 1);
    EXPECT_EQ(position, 9);
    EXPECT_EQ(CountToken("a.b.c", ".", position), 2);
    EXPECT_EQ(position, 3);

    std::string value;
    // 0 means found, and OU stands in where there is no CN. A CN or O at the very end, with no
    // comma after it, is not found: the calls return 1 and leave the value at "Unit".
    EXPECT_EQ(GetCNFromDN("OU=Unit,o=Org,c=KR", value), 0);
    EXPECT_EQ(GetCNFromDN("ou=Other,cn=Last", value), 1);
    EXPECT_EQ(GetOFromDN("cn=a,o=Last", value), 1);
    EXPECT_EQ(value, "Unit");

    EXPECT_EQ(URLEncode("a b\\@~\xB0"), "a%20b\\@%7E%B0");
    // A key that is absent yields the part before the "?", but an address without a query yields
    // the word NULL.
    EXPECT_EQ(GetUrlValue("http://a?k=1;m=2", "site="), "http://a");
    EXPECT_EQ(GetUrlValue("http://a?k=1;m=2", "k="), "1");
    EXPECT_EQ(GetUrlValue("http://a", "k="), "NULL");
    // A leading character is kept, as if it were a sign.
    EXPECT_EQ(RemoveCharString("-1-2", '-'), "-12");
    EXPECT_EQ(GetHSMDriverType("/ellipk/ELLIPK11.so"), 2);
    EXPECT_EQ(GetHSMDriverType("C:\\XecureHSM\\other.dll"), 1);
}

TEST(TextHelpers, SecondBytesOfKoreanCharactersAreNotLetters) {
    // The literal is split because a hex escape takes in as many hex digits as follow, and A and B
    // are hex digits. The pair 81 41 is one CP949 character whose second byte equals "A".
    std::string text =
        "\x81\x41"
        "AB";
    StrToLower(text);
    EXPECT_EQ(text,
              "\x81\x41"
              "ab");
    text += "A";
    RemoveChar(text, 'A');
    EXPECT_EQ(text,
              "\x81\x41"
              "ab");
}

TEST(Browser, FailuresExplainThemselves) {
    std::string message;
    // Without the usual PATH no opener is found there, so the outcome depends on the registry
    // entry alone. The case without an entry has to come first.
    const test::ScopedVariable path("PATH", home());
    EXPECT_FALSE(OpenDefaultBrowser("http://a", message));
    EXPECT_EQ(message, "시스템에 기본 웹브라우저가 정의 되어 있지 않습니다."_ko);
    const auto registry = platform::Registry::forUser();
    registry.setText("http\\shell\\open\\command", "", "\"/missing/browser\" %1");
    EXPECT_FALSE(OpenDefaultBrowser("http://a", message));
    EXPECT_THAT(message, testing::EndsWith("\r\n/missing/browser"));
    registry.setText("http\\shell\\open\\command", "", "/bin/true");
    EXPECT_TRUE(OpenDefaultBrowser("http://a", message));
    // Refused although the command now works, since a browser would take such an address for an
    // option.
    EXPECT_FALSE(OpenDefaultBrowser("--run=x", message));
}

}  // namespace
}  // namespace keystead
