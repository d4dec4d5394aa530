/*
 * Checks what the manager does to certificates and keys on a hard disk, a removable disk, a smart
 * card and a token: copying, deleting, changing passwords, importing, exporting and choosing one
 * to sign with. A test puts pairs in place by issue or plant, queues dialog answers or presets a
 * configuration, makes a call and then looks at the medium itself, mostly through signer,
 * pairOpens or filesOf. An answer that is not queued counts as a cancelled dialog or a No, and
 * many tests use that to prove that a question was asked. Answers are used up in order, so each
 * block queues its own just before its call.
 */
#include "keystead/kit/key_file.h"
#include "keystead/manager/cert_issue_management.h"
#include "tests/keystead/manager/manager_test.h"

using namespace keystead;

namespace test {
namespace {

// Valid from 20 days ago until 300 days ahead. The tests rely on this counting as older than a
// certificate of the default profile.
const PracticeAuthority::Arguments kOlder{{"days", jsonList({-20, 300})}};

using Use = OnEachMedium;

// The hard disk is not among the values because it is the source of the copies here, and a copy
// onto the same medium is refused.
INSTANTIATE_TEST_SUITE_P(, Use, testing::Values(kMediaRemovable, kMediaSmartCard, kMediaToken),
                         mediumOfTest);

// Takes one certificate through its life on the medium: copied from the hard disk, used to sign,
// checked against its holder's identity number and deleted. The hard disk's pair stays, which
// gives the first signature something to be compared with.
TEST_P(Use, ACopySignsProvesItsHolderAndCanBeDeleted) {
    const MediaType medium = GetParam();
    ASSERT_EQ(issue(kMediaHardDisk).reply, kDone);
    choose(kMediaHardDisk);
    chooseTarget(medium);
    ASSERT_EQ(call(QM_CertCopy), kDone);
    EXPECT_EQ(signer(medium), readBytes(subjectFolder() / "signCert.der"));

    choose(medium);
    // Two numbers serve three calls: the holder's own passes, the second belongs to somebody else
    // and fails, and the third call finds none and is cancelled.
    dialogs.answers.identityNumbers = {enrolment.idn.c_str(), "8001017654321"};
    EXPECT_EQ(call(QM_CheckVID), kDone);
    choose(medium);
    EXPECT_THAT(call(QM_CheckVID), Fails(9005, "오류번호 : 3502"));
    choose(medium);
    EXPECT_EQ(call(QM_CheckVID), kCancelled);

    // No consent is queued, so the question before deleting goes unagreed and the certificate
    // stays for the next round.
    choose(medium);
    EXPECT_EQ(call(QM_CertDelete), kCancelled);
    choose(medium);
    user.answers.push_back(true);
    EXPECT_EQ(call(QM_CertDelete), kDone);
    // An empty signer means that signing failed, and the empty rows show that it failed for want
    // of a certificate.
    EXPECT_THAT(signer(medium), IsEmpty());
    EXPECT_THAT(dialogs.shown.rows, IsEmpty());
}

TEST_P(Use, ACopyReplacesOnlyWhatIsNotNewerAndOnlyWhenAsked) {
    const MediaType medium = GetParam();
    const auto copy = [&](bool agree) {
        // A question that was not asked leaves its answer behind, as in the first copy(false)
        // below. Left in the queue, it would answer the next copy.
        user.answers.clear();
        choose(kMediaHardDisk);
        chooseTarget(medium);
        user.answers.push_back(agree);
        return call(QM_CertCopy);
    };
    const auto older = plant(subjectFolder(), kOlder);
    // The refusal is queued but the copy succeeds, so nothing is asked when the medium holds no
    // certificate yet.
    ASSERT_EQ(copy(false), kDone);
    EXPECT_EQ(copy(true), kDone) << "The same certificate again.";

    const auto newer = plant(subjectFolder());
    EXPECT_EQ(copy(false), kCancelled);
    EXPECT_THAT(messages().back(), HasSubstr("존재합니다.그래도 진행하시겠습니까?"));
    // The refused copy must have left the medium's old certificate able to sign.
    EXPECT_EQ(signer(medium), older.sign.certificate);
    EXPECT_EQ(copy(true), kDone);

    plant(subjectFolder(), kOlder);
    // Agreeing does not help here: a certificate older than the stored one is turned down with a
    // message of its own.
    EXPECT_EQ(copy(true), kCancelled);
    EXPECT_THAT(messages().back(), HasSubstr("인증서 보다 이전입니다."));
    EXPECT_EQ(signer(medium), newer.sign.certificate);
    // Signing has just listed the medium, and one row means that the replacement did not leave the
    // old certificate beside the new one.
    EXPECT_EQ(dialogs.shown.rows.size(), 1U);
}

using Copy = ManagerTest;

// Three ways for a copy to come to nothing: the target turns into the source, the target is not
// connected, and no target is chosen. The source folder has to be untouched after all three.
TEST_F(Copy, NeverGoesOntoItsOwnSource) {
    plant(subjectFolder());
    const Files before = filesOf(subjectFolder());
    attach(kMediaSmartCard);
    // With the card gone the manager offers the hard disk instead. Agreeing makes the target the
    // same medium as the source, which the second message refuses.
    card->command("remove");
    choose(kMediaHardDisk);
    chooseTarget(kMediaSmartCard);
    user.answers = {true, true};
    EXPECT_EQ(call(QM_CertCopy), kCancelled);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("하드디스크로 변경하시겠습니까?"),
                                        "같은 매체로는 복사를 할수 없습니다."));

    // The removable disk was never attached in this test, so its folder does not exist.
    choose(kMediaHardDisk);
    chooseTarget(kMediaRemovable);
    EXPECT_EQ(call(QM_CertCopy), kCancelled);
    EXPECT_EQ(messages().back(), "이동식디스크가 연결되어 있지 않아 작업이 취소됩니다.");
    choose(kMediaHardDisk);
    EXPECT_EQ(call(QM_CertCopy), (Reply{-1, "저장매체 선택을 취소하였습니다"}));
    EXPECT_EQ(filesOf(subjectFolder()), before);
}

// A copy that breaks off must not cost the user the pair that was there before. The token is tried
// first, with a driver that refuses to write, then the removable disk, with an obstacle in the
// folder.
TEST_F(Copy, AFailedWriteLeavesTheOldKeys) {
    const auto older = plant(subjectFolder(stick()), kOlder).sign.certificate;
    attach(kMediaToken);
    choose(kMediaRemovable);
    chooseTarget(kMediaToken);
    ASSERT_EQ(call(QM_CertCopy), kDone);

    plant(subjectFolder());
    // With no writes let through, the first one of the copy already fails.
    token->failWriteAfter(0);
    choose(kMediaHardDisk);
    chooseTarget(kMediaToken);
    user.answers.push_back(true);
    EXPECT_THAT(call(QM_CertCopy), Fails(9535, "[인증서 복사 실패]"));
    EXPECT_EQ(signer(kMediaToken), older);

    const Path target = subjectFolder(stick());
    remove(target / "kmCert.der");
    // A directory that is not empty now stands where the certificate file belongs, so a file can
    // neither be written there nor renamed over it.
    create_directories(target / "kmCert.der/in the way");
    const auto oldKmKey = readBytes(target / "kmPri.key");
    choose(kMediaHardDisk);
    chooseTarget(kMediaRemovable);
    user.answers.push_back(true);
    EXPECT_THAT(call(QM_CertCopy).text, HasSubstr("[인증서 복사 실패]"));
    EXPECT_EQ(readBytes(target / "kmPri.key"), oldKmKey);
    // The key must still belong to the certificate beside it; a new key next to an old certificate
    // would fail this check.
    EXPECT_TRUE(pairOpens(target, "sign", kPassword));
}

// A card hands out its private keys, so its copy on the hard disk is complete. A token keeps them,
// so a copy from it brings certificates alone.
TEST_F(Copy, ACardGivesItsKeysAndATokenOnlyItsCertificates) {
    attach(kMediaSmartCard);
    ASSERT_EQ(issue(kMediaSmartCard).reply, kDone);
    choose(kMediaSmartCard);
    chooseTarget(kMediaHardDisk);
    ASSERT_EQ(call(QM_CertCopy), kDone);
    EXPECT_TRUE(pairOpens(subjectFolder(), "sign", kPassword));
    EXPECT_TRUE(pairOpens(subjectFolder(), "km", kPassword));

    attach(kMediaToken);
    attach(kMediaRemovable);
    choose(kMediaHardDisk);
    chooseTarget(kMediaToken);
    ASSERT_EQ(call(QM_CertCopy), kDone);
    // The preset makes the token the source for both copies below, which is why only targets are
    // queued for them.
    preset(kMediaToken);
    chooseTarget(kMediaRemovable);
    ASSERT_EQ(call(QM_CertCopy), kDone);
    // No pri.key names appear. The names are in lower case and sorted because filesOf builds them
    // that way.
    EXPECT_THAT(namesOf(subjectFolder(stick())), ElementsAre("kmcert.der", "signcert.der"));

    chooseTarget(kMediaHardDisk);
    user.answers = {true};
    ASSERT_EQ(call(QM_CertCopy), kDone);
    // The hard disk already held this pair, and the token has just written its certificates over
    // it. The key files have to survive that and still match.
    EXPECT_TRUE(pairOpens(subjectFolder(), "sign", kPassword)) << "Its own key was to stay.";
}

using WithPassword = OnEachMedium;

// A token is not among the values, because it is opened by a PIN and has no certificate password
// to check or change.
INSTANTIATE_TEST_SUITE_P(, WithPassword, testing::Values(kMediaHardDisk, kMediaSmartCard),
                         mediumOfTest);

// Follows one pair through a wrong password, a cancelled and a completed change, and an export.
// After the change kOtherPassword is the right one, so the export file opens with it too.
TEST_P(WithPassword, ItIsCheckedChangedAndProtectsTheExport) {
    const MediaType medium = GetParam();
    ASSERT_EQ(issue(medium).reply, kDone);
    choose(medium, kOtherPassword);
    EXPECT_EQ(call(QM_CheckPWD), kCancelled);
    EXPECT_EQ(messages().back(), "서명용 인증서 암호가 맞지 않습니다. 다시 입력하시기 바랍니다.");

    // No new password is queued, so the change is cancelled and kPassword must still work in the
    // next round.
    choose(medium);
    EXPECT_EQ(call(QM_ChangePWD), (Reply{-1, "비밀번호 입력을 취소하였습니다"}));
    choose(medium);
    dialogs.answers.newPasswords = {kOtherPassword};
    EXPECT_EQ(call(QM_ChangePWD), kDone);
    choose(medium, kOtherPassword);
    EXPECT_EQ(call(QM_CheckPWD), kDone);

    choose(medium, kOtherPassword);
    EXPECT_EQ(call(QM_CertExport), (Reply{-1, "내보낼 pfx 파일 저장을 취소하였습니다."}));
    // The dialog was shown although it was then cancelled, so the name it proposed can be read.
    EXPECT_EQ(dialogs.shown.file.fileName, "Quillmark.pfx");
    choose(medium, kOtherPassword);
    dialogs.answers.files = {home() / "out.pfx"};
    ASSERT_EQ(call(QM_CertExport), kDone);
    // The -legacy option lets OpenSSL 3 read the older PKCS #12 algorithms. With -nodes the keys
    // come out unencrypted; otherwise their header would be "BEGIN ENCRYPTED PRIVATE KEY" and the
    // count below would miss them.
    writeFile("out.pem", openssl("pkcs12 -legacy -in out.pfx -nodes -passin " +
                                 quote(std::string("pass:") + kOtherPassword)));
    // A certificate and a key for the signing pair and the same for the key management pair make
    // 4.
    EXPECT_EQ(shell("grep -c -e 'BEGIN CERTIFICATE' -e 'BEGIN PRIVATE KEY' out.pem"), "4\n");
}

// With a preset, the wrong password is reported to the page in the reply and no box is shown. The
// cause names the toolkit routine that read the key, which differs between card and disk.
TEST_P(WithPassword, AWrongOneFromAPageIsAnsweredWithTheToolkitsCause) {
    const MediaType medium = GetParam();
    ASSERT_EQ(issue(medium).reply, kDone);
    preset(medium, kOtherPassword);
    const std::string reader =
        medium == kMediaSmartCard ? "CLTK_MEDIA_CARD_ReadPriKey" : "CLTK_MEDIA_DISK_ReadPriKey";
    EXPECT_EQ(call(QM_CheckPWD), (Reply{9502, "[인증서 로딩실패]\n\n오류번호 : 2004\n오류내용 : [" +
                                                  reader + "] 개인키 비밀번호를 확인하세요.\n\n"}));
    EXPECT_THAT(messages(), IsEmpty());
}

// Builds a PKCS #12 file with OpenSSL and imports it by way of the file and password dialogs. Both
// methods use in.pfx, so import takes the file that makePfx wrote last.
class Import : public ManagerTest {
protected:
    // Only the signing pair goes into the file. Returns its certificate, for comparison with the
    // one that signs after the import.
    platform::Bytes makePfx(const PracticeAuthority::Arguments& profile = {}) {
        const auto pair = ca.issuePairs(profile).sign;
        writeFile("cert.der", pair.certificate);
        writeFile("key.der", pair.key);
        openssl("x509 -inform DER -in cert.der -out cert.pem");
        openssl("pkey -inform DER -in key.der -out key.pem");
        openssl("pkcs12 -export -legacy -in cert.pem -inkey key.pem -out in.pfx -passout " +
                quote(std::string("pass:") + kPassword));
        return pair.certificate;
    }

    Reply import(const char* password) {
        dialogs.answers.files = {home() / "in.pfx"};
        // The comparison serves as the count: a password is queued once, and null queues none, so
        // that the password dialog is cancelled.
        dialogs.answers.certPasswords.assign(password != nullptr, password);
        return call(QM_CertImport);
    }
};

TEST_F(Import, TakesOpenSslsFileAndAsksBeforeReplacingAnyStoredCertificate) {
    const auto first = makePfx();
    EXPECT_EQ(call(QM_CertImport), (Reply{-1, "가져올 pfx 파일 선택을 취소하였습니다."}));
    EXPECT_EQ(import(nullptr), kCancelled);
    EXPECT_THAT(import(kOtherPassword), Fails(4505, "[인증서 가져오기 실패]\n\n오류번호 : 9524"));
    // None of the three failed attempts may leave a folder behind.
    EXPECT_FALSE(exists(subjectFolder()));
    ASSERT_EQ(import(kPassword), kDone);
    EXPECT_THAT(messages(), IsEmpty());

    // The same certificate, an older and a newer one: each asks first, and No keeps the stored
    // pair.
    EXPECT_EQ(import(kPassword), kCancelled);
    const auto older = makePfx(kOlder);
    EXPECT_EQ(import(kPassword), kCancelled);
    EXPECT_EQ(signer(kMediaHardDisk), first);
    // Unlike a copy, an import replaces a newer certificate by an older one if the user agrees.
    user.answers = {true};
    EXPECT_EQ(import(kPassword), kDone);
    EXPECT_EQ(signer(kMediaHardDisk), older);
    const auto newer = makePfx();
    EXPECT_EQ(import(kPassword), kCancelled);
    EXPECT_EQ(signer(kMediaHardDisk), older);
    EXPECT_THAT(messages(), testing::Each(HasSubstr("선택한 저장매체에 존재합니다")));
    // The same certificate refused, the older one refused and then agreed to, and the newer one
    // refused: 1 + 2 + 1 = 4 questions.
    EXPECT_EQ(messages().size(), 4);
    user.answers = {true};
    EXPECT_EQ(import(kPassword), kDone);
    EXPECT_EQ(signer(kMediaHardDisk), newer);
}

using Password = ManagerTest;

// A card's two keys share one password, so a change that stops halfway could leave them under
// different ones. After each broken change the old password must still open both.
TEST_F(Password, BothKeysOfACardSurviveAFailedWrite) {
    attach(kMediaSmartCard);
    ASSERT_EQ(issue(kMediaSmartCard).reply, kDone);
    // Refuses each write of the change in turn, until the change needs no more.
    for (int writes = 0;; ++writes) {
        card->command("fail_after " + std::to_string(writes) + " 6581");
        choose(kMediaSmartCard);
        // Assigned, not appended, so that a password left from a failed round does not pile up.
        dialogs.answers.newPasswords = {kOtherPassword};
        const bool changed = call(QM_ChangePWD).code == 0;
        choose(kMediaSmartCard, changed ? kOtherPassword : kPassword);
        // This call looks at both keys, so it would not succeed if just one of them had been
        // changed.
        ASSERT_EQ(call(QM_CheckPWD), kDone) << "after " << writes << " writes";
        if (changed) {
            break;
        }
    }
}

using Choice = ManagerTest;

TEST_F(Choice, DescribesShowsAndStoresACertificate) {
    const auto subscriber = plant(subjectFolder());
    // No password is given, as reading the subject or the printed fields needs no private key.
    dialogs.select();
    EXPECT_EQ(call(QM_GetCertDN), (Reply{0, kSubject}));

    dialogs.select();
    const Reply printed = call(QM_CertPrint);
    EXPECT_THAT(printed.text, testing::StartsWith(std::string(kSubject) + "|Version 3|"));
    EXPECT_THAT(printed.text, HasSubstr("|sha256 With RSAEncryption|" + ca.text("ca_dn") + "|"));
    // Ten bars separate eleven fields.
    EXPECT_EQ(std::ranges::count(printed.text, '|'), 10);

    choose(kMediaHardDisk);
    cltk::Output description;
    EXPECT_EQ(QM_MakeSignV2(255, In("text"), &description, nullptr), 0);
    // The description that comes with a signature is the same text as the print.
    EXPECT_EQ(utf8Of(description), printed.text);

    // Viewing a row chooses nothing. The script ends after it, so the call is cancelled though the
    // details were shown.
    dialogs.answers.certSelect = {{.kind = CertSelectAction::Kind::View, .row = 0}};
    EXPECT_EQ(call(QM_CertView), kCancelled);
    ASSERT_EQ(dialogs.shown.detailsHistory.size(), 1U);
    EXPECT_EQ(dialogs.shown.detailsHistory[0].validityText, "유효한 인증서입니다."_ko);

    choose(kMediaHardDisk);
    EXPECT_EQ(call(QM_CertSaveWindows), kDone);
    // With the planted folder gone, a file that still holds the certificate can only be the one
    // that the call before stored.
    remove_all(subjectFolder());
    int copies = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home() / "home")) {
        copies += entry.is_regular_file() && readBytes(entry) == subscriber.sign.certificate;
    }
    EXPECT_EQ(copies, 1);
}

// The mask hides the planted certificate from the next choice and is then used up. The second call
// chooses nothing either, but its list has the row again.
TEST_F(Choice, AMaskServesOneChoice) {
    plant(subjectFolder());
    QM_SetLoadCertFlag(0x04);
    EXPECT_EQ(call(QM_GetCertDN), kCancelled);
    EXPECT_THAT(dialogs.shown.rows, IsEmpty());
    call(QM_GetCertDN);
    EXPECT_EQ(dialogs.shown.rows.size(), 1U);
}

// The end lies days - 0.01 ahead, which leaves one whole day less: 32 gives 31 and no notice, 31
// gives 30 and 2 gives 1, both with a notice and result 3. With 1 there are 0 whole days left and
// with -1 the certificate has expired, and neither brings a notice.
TEST_F(Choice, TellsOfAnEndWithinThirtyDays) {
    for (const auto& [days, result] : {std::pair{32, 0}, {31, 3}, {2, 3}, {1, 0}, {-1, 0}}) {
        plant(subjectFolder(), {{"days", jsonList({-9, days - 0.01})}});
        choose(kMediaHardDisk);
        EXPECT_EQ(call(QM_CheckPWD), Reply{result}) << days;
    }
    EXPECT_THAT(messages(), ElementsAre("인증서 갱신기간이 30 일 남았습니다.",
                                        "인증서 갱신기간이 1 일 남았습니다."));
}

TEST_F(Choice, WithoutDialogsTakesTheGreatestSerialOfAnyLength) {
    std::map<std::string, platform::Bytes> bySerial;
    for (const char* name : {"a", "b", "c"}) {
        const auto certificate =
            plant(subjectFolder().parent_path() / name, {{"long_serial", true}}).sign.certificate;
        writeFile("cert.der", certificate);
        const std::string serial = openssl("x509 -inform DER -in cert.der -noout -serial");
        // The length goes in front so that a longer serial sorts above a shorter one; serials of
        // equal length compare by their hex digits. This holds while the lengths have the same
        // number of digits.
        bySerial[std::to_string(serial.size()) + serial] = certificate;
    }
    preset(kMediaHardDisk);
    EXPECT_EQ(signer(kMediaHardDisk), bySerial.rbegin()->second);
}

// A listing of a disk stops at its limit of rows; the subject's own folders are opened without one.
TEST_F(Choice, WithoutDialogsFindsTheSubjectBesideAnyNumberOfOthersAndShowsNothing) {
    attach(kMediaRemovable);
    const auto other = ca.issuePairs({{"name", "Lee"}}).sign.certificate;
    // A second base on the hard disk side, beside the one in the user's home.
    const Path data = platform::dataFolder() / "NPKI/Quillmark/User" / kSubject;
    const Path misnamed = subjectFolder().parent_path() / "z";
    struct Case {
        const char* name;
        MediaType medium;
        std::vector<Path> copies;
        // Folders named for the subject that hold another's certificate.
        std::vector<Path> others;
        // Fills the disk with another subject's certificates. The folder named otherwise can be
        // found only by a listing, so its case stays uncrowded.
        bool crowded;
    };
    const Case cases[] = {
        {"own folder", kMediaHardDisk, {subjectFolder()}, {}, true},
        {"another authority's folder",
         kMediaHardDisk,
         {home() / "home/NPKI/yessign/User" / kSubject},
         {},
         true},
        {"two bases", kMediaHardDisk, {subjectFolder(), data}, {}, true},
        {"removable disk", kMediaRemovable, {subjectFolder(stick())}, {}, true},
        {"folder named otherwise", kMediaHardDisk, {misnamed}, {subjectFolder()}, false},
    };
    for (const Case& each : cases) {
        // Clears what the case before left in the bases, or its certificates could win by their
        // serial.
        for (const Path& base : {home() / "home", stick(), platform::dataFolder()}) {
            remove_all(base / "NPKI");
        }
        const Path disk = each.medium == kMediaRemovable ? stick() : home() / "home";
        // Makes 301 folders, 0 to 300, in front of the subject's own.
        for (int i = 0; each.crowded && i <= 300; ++i) {
            writeFile(disk / "NPKI/Quillmark/User" / std::to_string(i) / "signCert.der", other);
        }
        for (const Path& folder : each.others) {
            writeFile(folder / "signCert.der", other);
        }
        std::map<std::string, platform::Bytes> bySerial;
        for (const Path& folder : each.copies) {
            const auto certificate = plant(folder, {{"long_serial", true}}).sign.certificate;
            writeFile("cert.der", certificate);
            const std::string serial = openssl("x509 -inform DER -in cert.der -noout -serial");
            bySerial[std::to_string(serial.size()) + serial] = certificate;
        }
        preset(each.medium);
        user.messages.clear();
        cltk::Output description;
        // Calls without queuing a choice, so an unexpected dialog would be cancelled and give an
        // empty signer. With copies in two bases, the greatest serial has to win across both.
        EXPECT_EQ(verifiedSigner(call(QM_MakeSignV2, 255, In("pay 100"), &description)),
                  bySerial.rbegin()->second)
            << each.name;
        EXPECT_THAT(messages(), IsEmpty()) << each.name;
    }
}

// After a preset the failures come back as codes and texts: nothing stored, a wrong or empty
// password, a missing key file and a driver that cannot be loaded. The last line holds for the
// whole test, so none of them may show a box.
TEST_F(Choice, WithoutDialogsFailsWithTheCauseAndShowsNothing) {
    preset(kMediaHardDisk);
    EXPECT_THAT(call(QM_CheckPWD), Fails(9547, "[인증서 로딩실패]"));
    plant(subjectFolder());
    for (const char* password : {kOtherPassword, ""}) {
        preset(kMediaHardDisk, password);
        EXPECT_EQ(call(QM_CheckPWD).code, 9502);
        EXPECT_EQ(call(QM_CertDelete).code, 9502);
    }
    remove(subjectFolder() / "kmPri.key");
    // The preset still carries the empty password from the loop, yet the missing file is what is
    // reported.
    EXPECT_EQ(call(QM_CheckPWD).code, 9521);

    attach(kMediaToken);
    preset(kMediaToken);
    // Takes the place of the driver that the preset has just set.
    call(QM_SetTokenInfo, In(kPin), In(SoftToken::plainDriver()));
    EXPECT_THAT(call(QM_CertHold), Fails(9532, "보안토큰 드라이버를 로드할 수 없습니다."));
    EXPECT_THAT(messages(), IsEmpty());
}

// The signing key opens with kPassword and the key management key does not. In the dialog the
// message names the encryption certificate as the one at fault; with a preset the reply carries
// the toolkit's general cause.
TEST_F(Choice, AKeyManagementKeyUnderAnotherPasswordIsToldApart) {
    const auto km = plant(subjectFolder()).km;
    writeFile(subjectFolder() / "kmPri.key",
              kit::makeKeyFile(kit::PrivateKey(km.key), platform::asBytes(kOtherPassword),
                               kit::Cipher::Seed)
                  .view());
    choose(kMediaHardDisk);
    EXPECT_EQ(call(QM_CheckPWD), kCancelled);
    EXPECT_THAT(messages(), ElementsAre("암호용 인증서 암호가 맞지 않습니다."));

    preset(kMediaHardDisk);
    EXPECT_EQ(call(QM_CheckPWD),
              (Reply{9502,
                     "[인증서 로딩실패]\n\n오류번호 : 2004\n오류내용 : "
                     "[CLTK_MEDIA_DISK_ReadPriKey] 개인키 비밀번호를 확인하세요.\n\n"}));
}

// Unlike a wrong certificate password, a wrong PIN is both shown in a box and returned to the
// page, even with a preset.
TEST_F(Choice, AWrongTokenPinIsShownWithTheTokensCauseAndAnswered) {
    attach(kMediaToken);
    ASSERT_EQ(issue(kMediaToken).reply, kDone);
    preset(kMediaToken, "", "00000000");
    const std::string cause = "[CLTK_PKCS11_OpenSessionWithSlotID] PIN 번호가 틀렸습니다.";
    EXPECT_EQ(call(QM_CertHold),
              (Reply{9533, "[인증서 로딩실패]\n\n오류번호 : 9533\n오류내용 : " + cause + "\n\n"}));
    EXPECT_THAT(messages(), ElementsAre(cause));
}

// Two certificates of one subject lie on the token with a key each. For either row, the serial in
// the description must be that of the certificate whose key made the signature.
TEST_F(Choice, TakesTheRowsOwnKeyAmongATokensKeysOfOneSubject) {
    attach(kMediaToken);
    ASSERT_EQ(issue(kMediaToken, {{"long_serial", true}}).reply, kDone);
    ASSERT_EQ(issue(kMediaToken, {{"long_serial", true}}).reply, kDone);

    for (const size_t row : {0, 1}) {
        choose(kMediaToken);
        // Spoils the PIN that choose has queued, so the first attempt fails with a message. The
        // selection queued next picks the row under test with the right PIN.
        dialogs.answers.certSelect.back().secret = "00000000";
        dialogs.select(kPin, row);
        cltk::Output description;
        const Reply signature = call(QM_MakeSignV2, 255, In("text"), &description);
        EXPECT_EQ(messages().back(), "보안토큰 PIN 번호가 맞지 않습니다.");

        writeFile("signed.der", platform::fromBase64(signature.text).value());
        // The signer alone is wanted here, so the chain is not checked.
        openssl("cms -verify -noverify -inform DER -in signed.der -signer signer.pem");
        const std::string line = openssl("x509 -in signer.pem -noout -serial");
        // OpenSSL prints "serial=" and the number; the part after the equals sign, without the
        // line break, must occur in the description.
        EXPECT_THAT(utf8Of(description),
                    HasSubstr(std::string(platform::trimmed(line.substr(line.find('=') + 1)))));
    }
}

TEST_F(Choice, OfSeveralTokensOnlyTheKeysOwnIsOfferedThePin) {
    attach(kMediaToken);
    ASSERT_EQ(issue(kMediaToken).reply, kDone);
    // Taken while there is one token, so that the status can be looked up for the right
    // certificate.
    const auto certificate = signer(kMediaToken);
    for (const char* label : {"second", "third"}) {
        token->addToken(label);
    }
    preset(kMediaToken);
    EXPECT_EQ(call(QM_CertHold), kDone);
    EXPECT_EQ(ca.status(certificate), "suspended");

    const ToolkitContext context(".");
    const TokenSession session(context, SoftToken::driver());
    ASSERT_EQ(session.load(), 0);
    // Shows that the driver did present three tokens, the attached one and the two added, during
    // the call above.
    EXPECT_EQ(session.GetTokenSlotCount(), 3);
}

TEST_F(Choice, NewPairsOnATokenSupersedeOnlyTheirOwnSubjects) {
    EXPECT_FALSE(existConnectedHSM());
    attach(kMediaToken);
    EXPECT_TRUE(existConnectedHSM());
    CPKCS11Util service;
    ASSERT_EQ(service.LoadDriver(SoftToken::driver()), 0);
    ASSERT_EQ(service.OpenSession(kPin, 1), 0);
    // The first and third belong to the same default subject and the second to another, so only
    // the first can be superseded by the third.
    const auto subscribers = {ca.issuePairs(), ca.issuePairs({{"name", "Kim"}}), ca.issuePairs()};
    for (const auto& [sign, km, subject, idn] : subscribers) {
        ASSERT_EQ(service.CertToPKCS11(sign.certificate, sign.key, km.certificate, km.key), 0);
    }
    // Reads the token anew each time, so it sees deletions. An empty id means that the certificate
    // is no longer there.
    const auto keyIdOf = [&](const PracticeAuthority::Pair& pair) {
        std::vector<TokenEntry> entries;
        readTokenEntries(service, entries);
        const auto found =
            std::ranges::find(entries, ByteString(pair.certificate), &TokenEntry::certificate);
        return found == entries.end() ? ByteString() : found->keyId;
    };
    const auto* each = subscribers.begin();
    // The ids name the pairs to keep; older pairs of the same subject are removed.
    EXPECT_EQ(PKCS11DeletePreCert(service, keyIdOf(each[2].sign), keyIdOf(each[2].km)), 0);
    for (const int index : {0, 1, 2}) {
        EXPECT_EQ(keyIdOf(each[index].sign).empty(), index == 0);
        EXPECT_EQ(keyIdOf(each[index].km).empty(), index == 0);
    }
}

// Without the key management certificate a wrong password still fails, while the right one gives
// the signing certificate and its key in the clear, equal to the bytes that were issued.
TEST_F(Choice, AFolderWithoutTheKeyManagementPairStillGivesItsSigningPair) {
    const auto signing = plant("pairs").sign;
    remove("pairs/kmCert.der");
    CStorageWrapper storage(programFolder());
    ByteString certificate;
    ByteString key;
    EXPECT_EQ(GetCertNKey(storage, home() / "pairs", kOtherPassword, certificate, key), 9521);
    EXPECT_EQ(GetCertNKey(storage, home() / "pairs", kPassword, certificate, key), 0);
    EXPECT_EQ(key, ByteString(signing.key));
}

// With the key file gone no password can be checked, so any text will do. The first answer agrees
// to the deletion and the second to forcing it: {true, false} keeps the folder and {true, true}
// removes it.
TEST_F(Choice, AFolderWithoutItsKeyIsDeletedOnlyByForce) {
    plant(subjectFolder());
    remove(subjectFolder() / "signPri.key");
    choose(kMediaHardDisk, "anything");
    user.answers = {true, false};
    EXPECT_EQ(call(QM_CertDelete).code, 9008);
    EXPECT_EQ(messages().back(), "인증서 삭제를 할 수 없습니다.");

    choose(kMediaHardDisk, "anything");
    user.answers = {true, true};
    EXPECT_EQ(call(QM_CertDelete), kDone);
    EXPECT_FALSE(exists(subjectFolder()));
}

using Stick = ManagerTest;

// A disk that another hand prepared may hold links. What lies behind one that leaves the disk is
// no certificate of that disk: deleting "the disk's copy" must not take the hard disk's key.
TEST_F(Stick, AFolderThatLinksOffTheDiskHoldsNoCertificateOfIt) {
    plant(subjectFolder());
    const Files before = filesOf(subjectFolder());
    attach(kMediaRemovable);
    // The link takes the place of the whole tree, so the hard disk's folders appear under the
    // removable disk's path.
    create_directory_symlink(home() / "home/NPKI", stick() / "NPKI");
    choose(kMediaRemovable);
    // Consent is given, so a refusal cannot come from the question.
    user.answers.push_back(true);
    EXPECT_NE(call(QM_CertDelete), kDone);
    EXPECT_EQ(filesOf(subjectFolder()), before);
}

TEST_F(Stick, ACopyOntoAFolderThatLinksOffTheDiskWritesNothingBehindIt) {
    plant(subjectFolder());
    const Path kept = home() / "home/kept";
    // An older pair lies behind the link and the user agrees, which on an ordinary folder would
    // let the copy replace it. Only the link stands in the way.
    plant(kept, kOlder);
    const Files before = filesOf(kept);
    attach(kMediaRemovable);
    // Only the parent is made, because the link itself has to take the subject folder's name.
    create_directories(subjectFolder(stick()).parent_path());
    create_directory_symlink(kept, subjectFolder(stick()));
    choose(kMediaHardDisk);
    chooseTarget(kMediaRemovable);
    user.answers.push_back(true);
    EXPECT_NE(call(QM_CertCopy), kDone);
    EXPECT_EQ(filesOf(kept), before);
}

}  // namespace
}  // namespace test
