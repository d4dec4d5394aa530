/*
 * Lays out certificate and key files under home(), loads them through list into the fixture's
 * rows, and hands a row back to list to read certificate, key and random into data. Successive
 * calls reuse rows and data, so the order of calls within a test matters. Failures are checked by
 * return code and often also by the detail number in GetErrorInfo(). The last test needs no files
 * and calls GetCAPolicyName() directly.
 */
#include "keystead/storage/display_names.h"
#include "keystead/support/setup.h"
#include "platform/clock.h"
#include "tests/keystead/storage/storage_test.h"

namespace test::storage {
namespace {

namespace fs = std::filesystem;

class List : public Storage {
protected:
    // librarySetup() is not part of the fixture, so a name added in one test would outlive it
    // unless both lists were emptied here.
    ~List() override {
        librarySetup().policyOids.RemoveAll();
        librarySetup().policyNames.RemoveAll();
    }

    // Both lists must grow together, one entry each, for a name to stay with its OID.
    static void namePolicy(const char* oid, const char* name) {
        librarySetup().policyOids.Add(oid);
        librarySetup().policyNames.Add(name);
    }

    // Returns the folder names in row order and leaves rows filled for the caller to inspect. A
    // function that returns a value cannot use ASSERT_EQ, so after a failed load the test goes on.
    std::vector<std::string> listedFolders(int caMask) {
        EXPECT_EQ(list.LoadCertList(kMediaHardDisk, caMask, "", "", rows), 0);
        std::vector<std::string> folders;
        for (const CertListItem& row : rows) {
            folders.push_back(row.subjectFolder);
        }
        return folders;
    }

    const Path npki = home() / "home/NPKI";
};

TEST_F(List, FolderOfAnotherProgramIsListedAndUsed) {
    const Holder pair = makePair("theirs", "digitalSignature", "-set_serial 0x1f4 -days 30");
    // The names on disk differ in case from those reported: npki/YESSIGN/USER is listed as
    // NPKI\yessign\User, and that location must still lead back to these files.
    const Path folder = home() / "media/E/npki/YESSIGN/USER" / kSubject;
    writeFile(folder / "SignCert.der", pair.certificate);
    openssl("pkcs8 -topk8 -v1 PBE-SHA1-DES -in theirs.pem -outform der -passout pass:pw -out " +
            quote(folder / "SIGNPRI.KEY"));
    // Neither a file that does not parse nor an empty folder may add a row or fail the load.
    writeFile(folder.parent_path() / "broken/signCert.der", "no certificate");
    fs::create_directory(folder.parent_path() / "empty");

    ASSERT_EQ(list.LoadCertList(kMediaRemovable, kAllCas, "E:\\", "", rows), 0);
    ASSERT_THAT(rows, SizeIs(1));
    const CertListItem row = rows[0];
    EXPECT_EQ(row.version, "V3");
    // 0x1f4 is 500: the serial is shown as whole hexadecimal bytes, then in decimal.
    EXPECT_EQ(row.serial, "01F4 (500)");
    EXPECT_EQ(toUtf8(row.subjectDn), kSubject);
    EXPECT_EQ(toUtf8(row.subjectCn), "홍길동");
    EXPECT_EQ(toUtf8(row.caName), "금융결제원");
    EXPECT_EQ(toUtf8(row.policyName), "개인 은행/보험");
    EXPECT_EQ(row.keyUsage, "digitalSignature");
    // openssl prints "Modulus=" first, which is 8 characters; the 256 hex digits after it are the
    // leading 1024 bits.
    EXPECT_THAT(row.publicKey,
                HasSubstr(openssl("x509 -in theirs.crt -noout -modulus").substr(8, 256)));
    EXPECT_EQ(row.medium, "REMOVABLE");
    EXPECT_EQ(toUtf8(row.location), std::string("E:\\NPKI\\yessign\\User\\") + kSubject + "\\");

    // A wrong password gives 9502 with detail 2004, while the unreadable cipher further down gives
    // 9503 with 2001, so a caller can tell the two apart.
    EXPECT_EQ(list.ReadSignCertNKey(row, true, "", "wrong", data), 9502);
    EXPECT_EQ(list.GetErrorInfo().detail, 2004);
    ASSERT_EQ(list.ReadSignCertNKey(row, true, "", "pw", data), 0);
    EXPECT_EQ(data.privateKey, pair.key);
    EXPECT_EQ(data.random.text(), "UNDEFINE");
    EXPECT_EQ(list.ReadCertNKeyByKind(row, true, "", "pw", 2, data), 9541);

    // A cipher that the manager does not offer cannot be read, whatever the password.
    openssl("pkcs8 -topk8 -v2 aes256 -in theirs.pem -outform der -passout pass:pw -out " +
            quote(folder / "SIGNPRI.KEY"));
    for (const char* password : {"pw", "wrong"}) {
        EXPECT_EQ(list.ReadSignCertNKey(row, true, "", password, data), 9503) << password;
        EXPECT_EQ(list.GetErrorInfo().detail, 2001) << password;
    }
    // ChangePWD() has to open the key with the old password first, so a readable cipher is put
    // back.
    openssl("pkcs8 -topk8 -v1 PBE-SHA1-DES -in theirs.pem -outform der -passout pass:pw -out " +
            quote(folder / "SIGNPRI.KEY"));

    ASSERT_EQ(wrapper.ChangePWD(row.location + "signPri.key", "pw", kPassword, "", 0, 1), 0);
    // The key is rewritten under its existing upper-case name; a second file called signPri.key
    // would show up here.
    EXPECT_THAT(namesIn(folder), ElementsAre("SIGNPRI.KEY", "SignCert.der"));
    EXPECT_TRUE(isUsablePair(folder, "sign"));
}

TEST_F(List, RowGivesEitherPairWithItsRandom) {
    const Subscriber kim("kim", "-set_serial 0x0123456789abcdef0123 -days 30");
    save(kim);
    platform::ManualClock clock;
    clock.advance(std::chrono::hours(1));
    ASSERT_THAT(listedFolders(kAllCas), SizeIs(1));
    // The serial is ten bytes long, too large for the decimal part, which stops at 2147483647, the
    // highest signed 32-bit value.
    EXPECT_EQ(rows[0].serial, "0123456789ABCDEF0123 (2147483647)");
    EXPECT_TRUE(rows[0].validNow);

    ASSERT_EQ(list.ReadSignCertNKey(rows[0], true, "", kPassword, data), 0);
    EXPECT_EQ(data.random.text(), kRandom);
    EXPECT_EQ(toUtf8(data.subject), kSubject);
    ASSERT_EQ(list.ReadCertNKeyByKind(rows[0], true, "", kPassword, 2, data), 0);
    EXPECT_EQ(data.privateKey, kim.km.key);
    // data still holds the km key from the call before, so the empty fields show that reading
    // without the key clears them.
    ASSERT_EQ(list.ReadSignCertNKey(rows[0], false, "", kPassword, data), 0);
    EXPECT_EQ(data.certificate, kim.sign.certificate);
    EXPECT_TRUE(data.privateKey.empty() && data.random.empty());

    // The clock is now 30 days and one hour on, past the end of a 30-day certificate. validNow is
    // part of the loaded row, so the list is loaded again.
    clock.advance(std::chrono::days(30));
    listedFolders(kAllCas);
    EXPECT_FALSE(rows.at(0).validNow);
}

TEST_F(List, MaskAndPolicyNamesChooseTheRowsAndTheirOrder) {
    const Holder foreign = makePair("foreign", "digitalSignature");
    const Holder own = makePair("own", "digitalSignature", "-subj /C=KR/O=QUILLMARK/CN=own");
    writeFile(npki / "yessign/User/a/signCert.der", foreign.certificate);
    writeFile(npki / "KICA/User/b/signCert.der", foreign.certificate);
    writeFile(npki / "etc/User/c/signCert.der", foreign.certificate);
    writeFile(npki / "Quillmark/User/d/signCert.der", own.certificate);
    writeFile(home() / "home/.local/share/zevra/NPKI/yessign/User/0/signCert.der",
              foreign.certificate);

    // Folders c and d are left out under this mask, and 0 comes last although its name sorts
    // first: it lies in the second NPKI tree.
    EXPECT_THAT(listedFolders(kAllCas), ElementsAre("b", "a", "0"));
    namePolicy("1 2 410 200005 1 1 4", "first");
    namePolicy("1 2 410 200005 1 1 4", "last");
    // 0x84 sets two bits, 0x80 and 0x04: row b drops out and d comes in. Of the two names
    // registered for one OID, the later is shown.
    EXPECT_THAT(listedFolders(0x84), ElementsAre("d", "a", "0"));
    EXPECT_EQ(rows.at(0).policyName, "last");
    EXPECT_EQ(toUtf8(rows.at(0).caName), "제브라");
    EXPECT_EQ(list.LoadCertList(7, kAllCas, "", "", rows), -1);
}

TEST_F(List, StopsWithAWarningAtThe301stCertificate) {
    const Holder pair = makePair("many", "digitalSignature");
    for (int i = 0; i < 300; ++i) {
        writeFile(npki / "KICA/User" / std::to_string(i) / "signCert.der", pair.certificate);
    }
    EXPECT_THAT(listedFolders(kAllCas), SizeIs(300));
    EXPECT_THAT(user.messages, IsEmpty());
    // The limit counts across CA folders: 300 under KICA pass silently, and one more under yessign
    // still gives 300 rows, but with a message.
    writeFile(npki / "yessign/User/more/signCert.der", pair.certificate);
    EXPECT_THAT(listedFolders(kAllCas), SizeIs(300));
    ASSERT_THAT(user.messages, SizeIs(1));
    EXPECT_EQ(user.messages[0].text,
              "인증서는 300개까지만 처리합니다. 불필요한 인증서는 삭제해 주시기 바랍니다.");
}

TEST_F(List, LooseFilesAreReadFromAFolderWhoseNameHoldsCert) {
    const Subscriber kim("kim");
    // The three sets run in parallel: sign names the first certificate and key, tax the second.
    // Only the tax pair comes back as a loose row.
    ASSERT_EQ(
        wrapper.WriteDiskCertPairs(
            textOf(npki / "Quillmark/User/cn=CertHolder"), kPassword, 2,
            {objectSet({"sign", "tax"}), objectSet({kim.sign.certificate, kim.km.certificate}),
             objectSet({kim.sign.key, kim.km.key})}),
        0);
    ASSERT_EQ(list.LoadLooseCertFiles(kMediaHardDisk, kOwnCa, "", rows), 0);
    ASSERT_THAT(rows, SizeIs(1));
    EXPECT_EQ(rows[0].location, "taxCert");
    ASSERT_EQ(list.ReadLooseCertNKey(rows[0], true, kPassword, data), 0);
    EXPECT_EQ(data.privateKey, kim.km.key);
}

TEST_F(List, SessionRecordsWhatItCannotRead) {
    EXPECT_EQ(session.LoadCert(platform::asBytes("junk")), 9529);
    EXPECT_EQ(session.GetLastResult(), 1);
    EXPECT_THAT(session.GetErrorInfo().detailMessage.str(), StartsWith("[CLTK_CERT_Load] "));

    CertListItem nowhere;
    nowhere.location = "absent\\";
    EXPECT_EQ(list.ReadSignCertNKey(nowhere, true, "", "x", data), 9503);
    EXPECT_STREQ(list.GetErrorInfo().codeText.data(), "9503");
    EXPECT_STREQ(list.GetErrorInfo().detailText.data(), "2507");

    const Holder bare = makeHolder("bare", "-newkey rsa:2048");
    std::string text = "as it was";
    ASSERT_EQ(session.LoadCert(bare.certificate), 0);
    // A failed lookup must leave the caller's text untouched. GetCertBaseInfo() below fails on the
    // same certificate with its own 1502 and keeps 9509 as the detail.
    EXPECT_EQ(session.GetKeyUsage(text), 9509);
    EXPECT_EQ(text, "as it was");
    EXPECT_EQ(session.ViewCert(bare.certificate, text), 0);
    EXPECT_THAT(text, HasSubstr("cn=bare"));

    CStorageWrapper::CertInfo info;
    EXPECT_EQ(wrapper.GetCertBaseInfo(bare.certificate, info), 1502);
    EXPECT_EQ(detail(), 9509);
}

TEST(DisplayNames, FollowTheIssuerInAnyCaseAndThePolicyWithBlanks) {
    // The OID 1 2 3 shows the fallback: a general policy name for TradeSign, but an empty one for
    // the last issuer.
    const struct {
        const char* issuer;
        const char* oid;
        const char* names;
    } cases[] = {
        {"YESSIGN", "1 2 410 200005 1 1 6 2", "금융결제원/개인 신용카드"},
        {"SignKorea", "1 2 410 200004 5 1 1 10", "증권전산/법인 증권보험"},
        {"KICA", "1 2 410 200005 1 1 1", "정보인증/특수목적용"},
        {"yessign", "1.2.410.200005.1.1.1", "금융결제원/특수목적용"},
        {"TradeSign", "1 2 3", "tradesign/특수목적용"},
        {"Quillmark", "1 2 3", "제브라/"},
    };
    for (const auto& each : cases) {
        const auto names = GetCAPolicyName(each.issuer, each.oid);
        EXPECT_EQ(toUtf8(names.ca + "/" + names.policy), each.names);
    }
}

}  // namespace
}  // namespace test::storage
