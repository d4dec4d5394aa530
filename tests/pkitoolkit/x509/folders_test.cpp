// The NPKI folders, which the toolkit shares with the certificate manager.
#include <gtest/gtest.h>

#include "keystead/support/npki_folders.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/util/windows_util.h"
#include "platform/paths.h"
#include "tests/pkitoolkit/x509/samples.h"

namespace {

namespace fs = std::filesystem;
using QMPKI::X509Certificate;
using test::certificateOf;
using test::selfSigned;

// Converts toolkit text with backslashes into a host path, so that results of the toolkit and of
// the certificate manager compare as paths, not as spellings.
fs::path native(const QString& text) {
    return platform::nativePath(pkitoolkit::toPathText(text));
}

// Lists the names in byte order on one line, with a space after each, the last one too. With -A
// names that begin with a dot are listed, so a leftover hidden file shows up.
std::string listing(const std::string& folder) {
    return test::shell("LC_ALL=C ls -A " + test::quote(folder) + " | tr '\\n' ' '");
}

TEST(Folders, AreThoseOfTheCertificateManager) {
    // This folder has to exist before the disks are listed: it is what both sides see as drive
    // E:\, and the last expectation wants that one removable disk and no other.
    fs::create_directories(test::home() / "media/E");
    std::vector<fs::path> listed;
    for (const QString& base : WindowsUtil::getDefaultPathList()) {
        // The toolkit's bases already end in a separator and the certificate manager's do not,
        // hence "NPKI" here and "\\NPKI" below.
        listed.push_back(native(base + "NPKI"));
    }
    // Checked in one direction: the toolkit may list further bases, but has to search wherever the
    // certificate manager stores.
    for (const std::string& base : keystead::hardDiskBases()) {
        EXPECT_THAT(listed, testing::Contains(platform::nativePath(base + "\\NPKI")));
    }

    // The second common name contains separators and dots. Both programs must encode it alike, or
    // a certificate saved by one would not be found by the other.
    for (const char* subject : {"/C=KR/CN=홍길동", "/C=KR/CN=\\/..\\/..\\\\x"}) {
        const X509Certificate certificate = certificateOf(selfSigned(subject));
        const auto managers = [&](int medium) {
            return platform::nativePath(
                keystead::MakeNPKIPath("Quillmark", certificate.getSubjectDN(), medium, "E:\\"));
        };
        EXPECT_EQ(native(WindowsUtil::getKisaStandardNPKIPathHDD(&certificate)),
                  managers(keystead::kMediaHardDisk));
        EXPECT_EQ(native(WindowsUtil::getKisaStandardNPKIPathRemovableDisk("E:\\", &certificate)),
                  managers(keystead::kMediaRemovable));
    }
    EXPECT_EQ(WindowsUtil::getRemovableDiskListAndName(),
              (QMap<QString, QString>{{"E:\\", "이동식 디스크 (E:)"}}));
}

TEST(Folders, ASubjectStaysOneNameAndSha1GoesToTheDataFolder) {
    const X509Certificate certificate =
        certificateOf(selfSigned("/C=KR/CN=\\/..\\\\x", "keyUsage=cRLSign", "-sha1"));

    // OpenSSL reads the escaped subject as the name /..\x. The slash becomes %2F and the backslash
    // %5C while the dots stay, so the name remains a single folder. The SHA-1 signature moves the
    // base to the data folder.
    EXPECT_EQ(WindowsUtil::getKisaStandardNPKIPathHDD(&certificate).toStdString(),
              platform::dataFolder().native() + "\\NPKI\\Quillmark\\User\\cn=%2F..%5Cx,c=KR\\");
    // A drive without its closing backslash is refused, not completed.
    EXPECT_FAILURE(PKIException, 1008, "드라이브 경로이어야",
                   WindowsUtil::getKisaStandardNPKIPathRemovableDisk("E:", &certificate));
    EXPECT_FAILURE(PKIException, 1008, "", WindowsUtil::getKisaStandardNPKIPathHDD(nullptr));
}

TEST(Folders, SavingWritesWholePairsOrNothing) {
    X509Certificate old = certificateOf(selfSigned("/CN=Old"));
    X509Certificate renewed = certificateOf(selfSigned("/CN=New"));
    const ByteArray key("key");
    const auto save = WindowsUtil::saveCertAndKeyInDisk;

    // The first certificate comes without a key, so nothing of that pair is written. The second
    // pair gives kmCert.der and kmPri.key, and the last argument gives caPubs.
    save("a\\b", &old, nullptr, &old, &key, &key);
    EXPECT_EQ(listing("a/b"), "caPubs kmCert.der kmPri.key ");
    EXPECT_EQ(test::modeOf("a/b/kmPri.key"), 0600U);

    // A folder in the place of the key file makes the key impossible to write. The renewed
    // certificate must then not replace the old one, or kmCert.der would be left with a key that
    // does not belong to it.
    fs::remove("a/b/kmPri.key");
    fs::create_directory("a/b/kmPri.key");
    EXPECT_FAILURE(NullPointerException, 1006, "", save("a\\b\\", {}, {}, &renewed, &key, {}));
    EXPECT_EQ(test::fileArray("a/b/kmCert.der"), test::encodingOf(old));
    // caPubs is a file by now, so no folder can be made at that path.
    EXPECT_FAILURE(PKIException, 1005, "경로 생성", save("a/b/caPubs", &old, &key, {}, {}, {}));
    EXPECT_FAILURE(PKIException, 1005, "", save("", &old, &key, {}, {}, {}));
    EXPECT_FAILURE(PKIException, 1008, "정보가 없습니다", save("a", {}, {}, {}, {}, &key));
}

TEST(Folders, RemovingTouchesOnlyWhatThePathNames) {
    for (const char* file :
         {"user/bystander", "user/kim/signPri.key", "user/lee/signPri.key", "user/lee/signCert.der",
          "user/lee/.hidden", "user/lee/old/kmPri.key"}) {
        test::writeFile(file, "content");
    }
    // The paths below are relative to this folder. An empty path that were taken for the current
    // folder would cost the bystander.
    fs::current_path("user");

    // Neither the repeated name of kim nor the empty path may throw, although by then there may be
    // nothing left to remove.
    for (const char* path : {"kim\\", "kim", "", "lee/signCert.der"}) {
        WindowsUtil::removeCertFromDisk(path);
    }

    // Naming lee/signCert.der has also taken signPri.key beside it, but neither the hidden file
    // nor the subfolder with its key.
    EXPECT_EQ(listing("."), "bystander lee ");
    EXPECT_EQ(listing("lee"), ".hidden old ");
}

TEST(Folders, AFileThatStaysIsReported) {
    // Not even root can remove these.
    EXPECT_FAILURE(PKIException, 1006, "삭제에 실패",
                   WindowsUtil::removeCertFromDisk("/proc/self/fdinfo"));
}

TEST(Folders, AKeyFileChangesItsPassword) {
    const ByteArray key = test::opensslRsaKey();
    const ByteArray file = test::opensslOn(
        key,
        "pkcs8 -topk8 -inform DER -outform DER -v2 seed-cbc -v2prf hmacWithSHA1 -passout pass:old");
    ByteArray changed;

    // A null password is answered with a return code, a wrong one with an exception. In both cases
    // the output must stay empty, so that a caller can't store a half-made key file.
    EXPECT_EQ(WindowsUtil::changeKeyPassword(file, &changed, QString(), "new"), 1008);
    EXPECT_THROW(WindowsUtil::changeKeyPassword(file, &changed, "bad", "new"), QMPKI::PKIException);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(WindowsUtil::changeKeyPassword(file, &changed, "old", "new"), 0);

    // Comparing public keys shows that the key inside is still the same, whatever the encryption
    // around it looks like.
    EXPECT_EQ(test::opensslOn(changed, "pkey -inform DER -passin pass:new -pubout -outform DER"),
              test::publicKeyOf(key));
    test::writeFile("signPri.key", changed);
    // Unlike changeKeyPassword, a wrong password gives null here and no exception. A key that is
    // returned belongs to the caller.
    EXPECT_EQ(WindowsUtil::decryptPrivateKeyFile("signPri.key", "old"), nullptr);
    const std::unique_ptr<RSAPrivateKey> opened(
        WindowsUtil::decryptPrivateKeyFile("signPri.key", "new"));
    EXPECT_EQ(test::encoded(*opened), key);
}

TEST(Helpers, OnlyTheLastPolicyIsLookedUp) {
    const ByteArray der = selfSigned("/CN=Kim", "certificatePolicies=1.2.3,1.2.4");
    const auto nameIn = [&](const QMap<QString, QString>& names) {
        // Starts as true, so "none" can come only from a call that cleared it.
        bool found = true;
        QString name;
        WindowsUtil::checkCertPolicy(der, &names, &found, &name);
        return found ? name : "none";
    };
    bool found = false;
    QString name;

    // Without a table entry to consult, the policy number itself is the name. Once the table has
    // entries, a last policy that is missing from it counts as not found, even if an earlier
    // policy of the certificate is listed.
    EXPECT_EQ(nameIn({}), "1.2.4");
    EXPECT_EQ(nameIn({{"1.2.4", "범용"}}), "범용");
    EXPECT_EQ(nameIn({{"1.2.3", "은행"}}), "none");
    EXPECT_FAILURE(PKIException, 3013, "꺼내기",
                   WindowsUtil::checkCertPolicy(selfSigned("/CN=Kim"), nullptr, &found, &name));
    EXPECT_FAILURE(PKIException, 2001, "",
                   WindowsUtil::checkCertPolicy("x", nullptr, &found, &name));
}

TEST(Helpers, ConvertTexts) {
    QString reference = "12-34 56_78\t9";
    WindowsUtil::simplicate(&reference);

    EXPECT_EQ(reference, "123456789");
    EXPECT_EQ(WindowsUtil::timeStringToQDateTime("2025.01.02T03-04-05"),
              QDateTime({2025, 1, 2}, {3, 4, 5}));
    // A text too short for a full date and time gives an invalid value instead of a guessed one.
    EXPECT_FALSE(WindowsUtil::timeStringToQDateTime("2025").isValid());
}

TEST(Helpers, TheViewerGetsThePathAsOneArgument) {
    test::writeFile("bin/xdg-open", "#!/bin/sh\nprintf '%s|' \"$@\" > opened\n");
    fs::permissions("bin/xdg-open", fs::perms::owner_all);
    // The search path holds nothing but the script's folder, so no installed viewer can start. The
    // script still runs, since its interpreter has an absolute path and printf is built into the
    // shell.
    const test::ScopedVariable path("PATH", fs::absolute("bin"));
    // A shell would split this name at the blank and the semicolon, and a program could take its
    // leading dash for an option. The absolute path in the result avoids the latter.
    test::writeFile("-a; b.der", "content");

    WindowsUtil::runWindowsCertViewer("-a; b.der");

    // The script ends each argument with a bar, so a single bar at the end means a single
    // argument. The file is read at once, which needs the script to have finished when the call
    // returns.
    EXPECT_EQ(test::readText("opened"), fs::absolute("-a; b.der").native() + "|");
}

}  // namespace
