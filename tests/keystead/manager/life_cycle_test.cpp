/*
 * Drives the manager's exports through issuing, renewing, holding and revoking certificates
 * against a practice authority. A test first presets a configuration or queues answers for the
 * dialogs and questions, then calls an export, and then compares the reply with what lies on the
 * medium, what the user was told and what the authority received. The answers, the authority and
 * the media are state of the fixture, so what one call leaves unused or stores is there for the
 * next. LifeCycle runs the whole course on four media; the other tests take single operations
 * through refusals, cancelled dialogs and failed writes.
 */
#include "tests/keystead/manager/manager_test.h"

using namespace keystead;

namespace test {
namespace {

using LifeCycle = OnEachMedium;

// The test's parameter is the medium alone. The name prefix is left empty, and mediumOfTest gives
// each instance its name.
INSTANTIATE_TEST_SUITE_P(, LifeCycle,
                         testing::Values(kMediaHardDisk, kMediaRemovable, kMediaSmartCard,
                                         kMediaToken),
                         mediumOfTest);

// The end of validity as the exports report it, by OpenSSL and date.
std::string reportedEnd(platform::ByteView certificate) {
    writeFile("dated.der", certificate);
    const std::string end = openssl("x509 -inform DER -in dated.der -noout -enddate");
    // OpenSSL prints the date after "notAfter=", so the text from one past the '=' goes to date.
    // Its output is 4 + 2 + 2 + 2 + 2 = 12 digits and a newline, which the cut to 12 drops.
    return shell("date -u +%Y%m%d%H%S -d " + quote(end.substr(end.find('=') + 1))).substr(0, 12);
}

// Searches every file under the test's home for the password, the PIN and the authorisation code
// as literal texts. grep lists the files that match and exits with 1 when there are none, so it is
// the empty output that counts.
void expectNoSecretOnDisk(const std::string& authorisationCode) {
    EXPECT_EQ(tryShell("grep -rlF -e " + quote(kPassword) + " -e " + quote(kPin) + " -e " +
                       quote(authorisationCode) + " " + quote(home()))
                  .output,
              "");
}

TEST_P(LifeCycle, RunsFromThePresetConfiguration) {
    const MediaType medium = GetParam();
    // Tokens and smart cards are opened by a PIN and hold no folder of files, so the checks of the
    // PIN and of the stored pairs depend on this.
    const bool onDevice = medium == kMediaToken || medium == kMediaSmartCard;

    const Certified issued = issue(medium);
    ASSERT_EQ(issued.reply, kDone);
    EXPECT_EQ(issued.subject, kSubject);
    EXPECT_EQ(issued.medium, nameOf(medium));
    EXPECT_EQ(issued.pin, onDevice ? kPin : "");
    EXPECT_EQ(issued.driver, medium == kMediaToken ? SoftToken::driver() : "");
    EXPECT_THAT(messages(), IsEmpty());
    const auto first = signer(medium);
    EXPECT_EQ(issued.validity, reportedEnd(first));
    // Storing the certificate is not enough: the authority must also have had the client's
    // confirmation of it.
    EXPECT_TRUE(ca.call("is_confirmed", {{"certificate", toJson(first)}}).asBool());

    preset(medium);
    // The comparison serves as the count: one yes for the token, and an empty list for the other
    // media.
    user.answers.assign(medium == kMediaToken, true);
    const Certified renewed = renew();
    ASSERT_EQ(renewed.reply, kDone);
    EXPECT_EQ(renewed.medium, nameOf(medium));
    const auto second = signer(medium);
    EXPECT_NE(second, first);
    EXPECT_EQ(renewed.validity, reportedEnd(second));
    if (!onDevice) {
        const Path folder = medium == kMediaHardDisk ? subjectFolder() : subjectFolder(stick());
        EXPECT_TRUE(pairOpens(folder, "sign", kPassword));
        EXPECT_TRUE(pairOpens(folder, "km", kPassword));
        EXPECT_THAT(renewed.path, testing::EndsWith(std::string("User/") + kSubject + "/"));
    }

    // The flag is spelled "FALSE" here, "false" for the revocation and "False" in a renewal test,
    // and is expected to work in each. This reply is not compared; a preset that was not taken
    // would show in the hold that follows.
    call(QM_SetHoldConfig, In("FALSE"), In(""), In(nameOf(medium)), In(kSubject), In(kPassword));
    presetMedium(medium);
    EXPECT_EQ(call(QM_CertHold), kDone);
    EXPECT_EQ(ca.status(second), "suspended");

    call(QM_SetRevokeConfig, In("false"), In(""), In(nameOf(medium)), In(kSubject), In(kPassword),
         In("REVOKE_CESSATION_OF_OPERATION"));
    presetMedium(medium);
    // The first yes is to the revocation and the second to deleting the certificate afterwards.
    // With one answer fewer, the certificate would not be deleted and the last hold would find it.
    user.answers = {true, true};
    EXPECT_EQ(call(QM_CertRevoke), kDone);
    EXPECT_EQ(ca.status(second), "revoked");
    // The reason given in the preset must come through to the published list, not just the
    // revocation itself.
    writeFile("crl.der", bytesOf(ca.call("publish_lists")["crl"]));
    EXPECT_THAT(openssl("crl -inform DER -in crl.der -noout -text"),
                HasSubstr("Cessation Of Operation"));

    preset(medium);
    EXPECT_EQ(call(QM_CertHold).code, 9547) << "The revoked certificate was to be deleted.";
    EXPECT_THAT(clientLog(), HasSubstr("인증서 삭제여부 : 인증서삭제 완료"));
    expectNoSecretOnDisk(enrolment.code);
}

TEST_P(LifeCycle, RunsThroughTheDialogsAndOverHttpWhenTcpIsClosed) {
    const MediaType medium = GetParam();
    ASSERT_EQ(initialise(ca, kClosedPort, ca.httpPort()), 0);
    enrolment = ca.enrol();
    dialogs.answers.issueCodes = {{enrolment.reference, enrolment.code.c_str()}};
    chooseTarget(medium);
    // The first password is refused and asked for again, so the second is the one that the keys
    // are stored under.
    dialogs.answers.newPasswords = {"short", kPassword};
    ASSERT_EQ(certify(QM_CertIssue).reply, kDone);
    EXPECT_EQ(dialogs.shown.medium.currentMedium, -1);
    EXPECT_THAT(requests(), ElementsAre("genm/http", "ir/http", "conf/http"));
    // Two progress texts, the first without HTTP and the second with it, show that TCP was tried
    // first and then given up. The requests alone could not show this, since a closed port
    // receives none.
    EXPECT_THAT(dialogs.shown.progressHistory,
                ElementsAre(Not(HasSubstr("HTTP")), HasSubstr("HTTP")));
    const auto first = signer(medium);

    choose(medium);
    // Appends, where the preset run assigns, so answers that are already queued keep their place
    // in front. The count is again 1 for the token and 0 otherwise.
    user.answers.insert(user.answers.end(), medium == kMediaToken, true);
    ASSERT_EQ(renew().reply, kDone);
    // Each reading of the requests takes them away, so this list holds the renewal alone: the
    // question about the payment, then the three messages of the renewal.
    EXPECT_THAT(requests(), ElementsAre("pay/http", "genm/http", "kur/http", "conf/http"));
    const auto second = signer(medium);
    EXPECT_NE(second, first);

    choose(medium);
    EXPECT_EQ(call(QM_CertHold), kDone);
    EXPECT_EQ(ca.status(second), "suspended");

    choose(medium);
    dialogs.answers.revokeReasons = {3};
    // Yes to the revocation, no to the deletion, so the revoked certificate must still be on the
    // medium at the end.
    user.answers.insert(user.answers.end(), {true, false});
    EXPECT_EQ(call(QM_CertRevoke), kDone);
    EXPECT_EQ(ca.status(second), "revoked");
    EXPECT_EQ(signer(medium), second) << "The deletion was declined.";
    expectNoSecretOnDisk(enrolment.code);
}

using Issuance = ManagerTest;

TEST_F(Issuance, CancellingAnyDialogSendsNothing) {
    // No answers are queued, so the first dialog counts as cancelled.
    EXPECT_EQ(certify(QM_CertIssue).reply, (Reply{-1, "인증서 발급을 취소하였습니다"}));

    // One pair of codes for each of the three issues below, which then stop one after another at
    // the choice of the medium, at the smart card and at the new password.
    dialogs.answers.issueCodes.assign(3, {"1", "2"});
    EXPECT_EQ(certify(QM_CertIssue).reply, kCancelled);
    dialogs.answers.media = {{kMediaSmartCard}};
    EXPECT_EQ(certify(QM_CertIssue).reply, kCancelled);
    EXPECT_THAT(messages(), IsEmpty());

    chooseTarget(kMediaHardDisk);
    EXPECT_EQ(certify(QM_CertIssue).reply, (Reply{-1, "비밀번호 입력을 취소하였습니다"}));
    EXPECT_THAT(messages(), ElementsAre("비밀번호 입력을 취소하였습니다"));
    EXPECT_THAT(requests(), IsEmpty());
}

// A refusal is an answer: after "reject" over TCP, the request is not repeated over HTTP, although
// that port is open. The second half closes both ports, and then no medium is reported and no
// folder is made.
TEST_F(Issuance, OnlyAnUnreachableAuthorityIsAskedAgain) {
    ca.misbehave("ir", "reject");
    EXPECT_THAT(issue(kMediaHardDisk).reply, Fails(9001, "[인증서 발급 실패 ]\n\n오류번호 : "));
    EXPECT_THAT(requests(), ElementsAre("genm/tcp", "ir/tcp"));

    ASSERT_EQ(initialise(ca, kClosedPort, kClosedPort), 0);
    const Certified failed = issue(kMediaHardDisk);
    EXPECT_EQ(failed.reply.code, 9001);
    EXPECT_EQ(failed.medium, "");
    EXPECT_FALSE(exists(subjectFolder()));
    EXPECT_EQ(certify(QM_CertIssue).reply.code, -1) << "The configuration was to be reset.";
}

TEST_F(Issuance, NeverStoresAKeyWithoutAPassword) {
    presetIssue(kMediaHardDisk);
    certify(QM_CertIssue);
    // Read only to empty the list, so that the last check sees just what the issue without a
    // password sent.
    requests();
    enrolment = ca.enrol();
    preset(kMediaHardDisk);
    EXPECT_EQ(call(QM_SetIssueConfig, In("false"), In(""), In(""), In(enrolment.reference),
                   In(enrolment.code), In(""))
                  .code,
              9031);
    EXPECT_EQ(certify(QM_CertIssue).reply.code, 9001);
    EXPECT_THAT(requests(), IsEmpty());
}

TEST_F(Issuance, OldFilesGoOnlyWhenTheNewPasswordOpensThem) {
    // The authority now issues a signing pair alone, so the old key management pair is not
    // overwritten by a new one and its fate can be seen.
    ca.call("set_environment", {{"gen_cert", "sign"}});
    plant(subjectFolder(), {}, kOtherPassword);
    ASSERT_EQ(issue(kMediaHardDisk).reply, kDone);
    EXPECT_TRUE(pairOpens(subjectFolder(), "km", kOtherPassword));

    // By now the signing pair is under kPassword from the first issue, while the key management
    // pair is still under kOtherPassword. The second issue removes the latter's files all the
    // same, and leaves a file that is not the manager's own.
    writeFile(subjectFolder() / "notes.txt", "mine");
    ASSERT_EQ(issue(kMediaHardDisk).reply, kDone);
    EXPECT_THAT(namesOf(subjectFolder()),
                ElementsAre("capubs", "notes.txt", "signcert.der", "signpri.key"));
    EXPECT_TRUE(pairOpens(subjectFolder(), "sign", kPassword));
}

// Whoever has an authority issue a certificate of the subject need not know the old key's password.
TEST_F(Issuance, KeepsACopyOfTheOldPairsThatTheNewPasswordDoesNotOpen) {
    plant(subjectFolder(), {}, kOtherPassword);
    const Files old = filesOf(subjectFolder());
    ASSERT_EQ(issue(kMediaHardDisk).reply, kDone);
    EXPECT_TRUE(pairOpens(subjectFolder(), "sign", kPassword));
    EXPECT_TRUE(pairOpens(subjectFolder(), "km", kPassword));

    const Path kept = programFolder() / "Back" / kSubject;
    std::vector<Path> copies;
    for (const auto& entry : std::filesystem::directory_iterator(kept)) {
        copies.push_back(entry.path());
    }
    ASSERT_EQ(copies.size(), 1U);
    // Each copy goes into a folder named with 14 digits, which keeps later copies apart from it.
    EXPECT_THAT(copies[0].filename().string(), testing::MatchesRegex("[0-9]{14}"));
    EXPECT_EQ(filesOf(copies[0]), old);
    EXPECT_TRUE(pairOpens(copies[0], "sign", kOtherPassword));
    EXPECT_TRUE(pairOpens(copies[0], "km", kOtherPassword));
    for (const auto& entry : std::filesystem::directory_iterator(copies[0])) {
        EXPECT_EQ(entry.status().permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }

    plant(subjectFolder(), {}, kOtherPassword);
    ASSERT_EQ(issue(kMediaHardDisk).reply, kDone);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(kept), {}), 2)
        << "A second replacement overwrote the first copy.";
    // The pair in place is now under kPassword, which the new issue uses too, so the count stays
    // at 2.
    ASSERT_EQ(issue(kMediaHardDisk).reply, kDone);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(kept), {}), 2)
        << "A key that the new password opens was copied.";
}

TEST_F(Issuance, LeavesAnOldPairInPlaceWhenItsCopyCannotBeWritten) {
    // A plain file where the backup folder would be makes every copy fail. Both media hold an old
    // pair, because a failed save to the stick falls back to the hard disk, and neither pair may
    // be lost on the way.
    writeFile(programFolder() / "Back", "a file in the way");
    attach(kMediaRemovable);
    for (const Path& folder : {subjectFolder(stick()), subjectFolder()}) {
        plant(folder, {}, kOtherPassword);
    }
    const Files onStick = filesOf(subjectFolder(stick()));
    const Files onHardDisk = filesOf(subjectFolder());

    EXPECT_THAT(issue(kMediaRemovable).reply, Fails(9001, "오류번호 : 9522"));
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("이동식 디스크에 인증서 저장을 실패했습니다.")));
    EXPECT_EQ(filesOf(subjectFolder(stick())), onStick);
    EXPECT_EQ(filesOf(subjectFolder()), onHardDisk);
    EXPECT_TRUE(pairOpens(subjectFolder(), "sign", kOtherPassword));
}

// A type of the authority's own whose name cannot be a file's fails the save after the pairs ahead
// of it are written, in the subject's folder and then in its backup folder.
TEST_F(Issuance, AFailedSaveKeepsAnEarlierBackupThatTheNewPasswordDoesNotOpen) {
    const Path backup = programFolder() / "Back" / kSubject;
    plant(backup, {}, kOtherPassword);
    const Files earlier = filesOf(backup);
    ca.call("set_environment", {{"other_cnt", 1}});
    // The slash in the name is what makes the save fail, once in each folder.
    ca.call(
        "set_environment",
        {{"other1_gen_cert", "in/side"}, {"other1_alg_name", "RSA"}, {"other1_alg_info", 1024}});
    EXPECT_THAT(issue(kMediaHardDisk).reply, Fails(9001, "오류번호 : 9522"));

    std::vector<Path> copies;
    for (const auto& entry : std::filesystem::directory_iterator(backup)) {
        if (entry.is_directory()) {
            // New files may lie directly in the backup folder by now; only the folders in it are
            // copies set aside.
            copies.push_back(entry.path());
        }
    }
    ASSERT_EQ(copies.size(), 1U);
    EXPECT_EQ(filesOf(copies[0]), earlier);
    EXPECT_TRUE(pairOpens(copies[0], "sign", kOtherPassword));
}

// The backup is the last place for a pair that the authority has issued, so an earlier pair there
// that can be neither opened nor copied aside makes room for it by staying where it is.
TEST_F(Issuance, ABackupThatCannotBeCopiedAsideLeavesTheNewPairInAFolderOfItsOwn) {
    const Path backup = programFolder() / "Back" / kSubject;
    plant(backup, {}, kOtherPassword);
    // Grows the file to 1,048,577 bytes, one over 1 MiB, so that the pair cannot be copied aside.
    // The signing pair next to it is untouched and still opens at the end.
    std::filesystem::resize_file(backup / "kmCert.der", (1 << 20) + 1);
    const Files earlier = filesOf(backup);
    // A folder under the certificate's name, with another inside it so that it is not empty, keeps
    // the file from being written in the subject's folder.
    create_directories(subjectFolder() / "signCert.der/in the way");

    // The code is 0 though the text reports the failed save, since the new pair did reach the
    // backup. Where the backup fails as well, the code is 9001.
    EXPECT_THAT(issue(kMediaHardDisk).reply, Fails(0, "오류번호 : 9522"));
    EXPECT_EQ(filesOf(backup), earlier);
    EXPECT_TRUE(pairOpens(backup, "sign", kOtherPassword));
    std::vector<Path> copies;
    for (const auto& entry : std::filesystem::directory_iterator(backup)) {
        if (entry.is_directory()) {
            copies.push_back(entry.path());
        }
    }
    ASSERT_EQ(copies.size(), 1U);
    EXPECT_THAT(copies[0].filename().string(), testing::MatchesRegex("[0-9]{14}"));
    EXPECT_TRUE(pairOpens(copies[0], "sign", kPassword));
    EXPECT_TRUE(pairOpens(copies[0], "km", kPassword));
    EXPECT_THAT(clientLog(), HasSubstr(copies[0].filename().string()));
}

TEST_F(Issuance, AFailedSaveFallsBackToTheHardDiskAndThenToTheBackup) {
    // Blocks the first of three places. The test then blocks the hard disk and at last the backup,
    // and the reply goes from success on another medium, through code 0 with an error text, to
    // 9001.
    writeFile(stick() / "NPKI", "a file in the way");
    const Certified moved = issue(kMediaRemovable);
    EXPECT_EQ(moved.reply, kDone);
    EXPECT_EQ(moved.medium, "HARDDISK");
    EXPECT_THAT(messages(), ElementsAre("이동식 디스크에 인증서 저장을 실패했습니다.\n"
                                        "발급받은 인증서를 하드디스크에 저장합니다."));

    // The file from the issue before has to go first, since a folder cannot be made under a name
    // that is taken.
    remove(subjectFolder() / "signCert.der");
    create_directories(subjectFolder() / "signCert.der/in the way");
    const Files before = filesOf(subjectFolder());
    writeFile(home() / "etc/zevra/zevra.conf", "[manager]\nsupportNumber=02-123-4567\n");
    EXPECT_THAT(issue(kMediaHardDisk).reply, Fails(0, "오류번호 : 9522"));
    EXPECT_EQ(messages().back(),
              "인증서 저장에 실패했습니다.\n인증기관에 문의하십시오(02-123-4567)");
    EXPECT_EQ(filesOf(subjectFolder()), before);
    EXPECT_TRUE(pairOpens(programFolder() / "Back" / kSubject, "sign", kPassword));

    remove_all(programFolder() / "Back");
    writeFile(programFolder() / "Back", "a file in the way");
    EXPECT_THAT(issue(kMediaHardDisk).reply, Fails(9001, "오류번호 : 9522"));
    EXPECT_THAT(clientLog(), HasSubstr("인증서 백업 저장 실패"));
}

TEST_F(Issuance, WrongCardPinsCostOneTryEach) {
    attach(kMediaSmartCard);
    const int tries = std::stoi(card->command("tries"));
    presetIssue(kMediaSmartCard);
    // Replaces the preset's PIN with a wrong one. A preset PIN is tried once and not again, so the
    // card must have exactly one try fewer.
    presetMedium(kMediaSmartCard, "00000000");
    EXPECT_THAT(certify(QM_CertIssue).reply, Fails(9001, "9505"));
    EXPECT_EQ(std::stoi(card->command("tries")), tries - 1);

    // A new card, so that the try already spent does not count in the second half.
    card->command("new");
    dialogs.answers.issueCodes = {{"1", "2"}};
    dialogs.answers.media = {{kMediaSmartCard}};
    dialogs.answers.pins.assign(4, "00000000");
    EXPECT_EQ(certify(QM_CertIssue).reply, kCancelled);
    // Of four queued PINs three were used, 4 - 3 = 1: the dialog stops by itself after the third
    // wrong one.
    EXPECT_EQ(dialogs.answers.pins.size(), 1U);
    EXPECT_EQ(messages().back(), "핀번호를 3회이상 틀렸습니다.\n작업이 취소됩니다.");
    EXPECT_THAT(requests(), IsEmpty());
}

TEST_F(Issuance, ATokenNeedsAListedDriverRoomAndItsPin) {
    attach(kMediaToken);
    presetIssue(kMediaToken);
    call(QM_SetTokenInfo, In(kPin), In(SoftToken::plainDriver()));
    EXPECT_THAT(certify(QM_CertIssue).reply,
                Fails(9001, "보안토큰 드라이버를 로드할 수 없습니다."));

    presetIssue(kMediaToken);
    presetMedium(kMediaToken, "00000000");
    EXPECT_EQ(certify(QM_CertIssue).reply, Reply{-2});

    token->setRules("memory 3999 9000");
    EXPECT_EQ(issue(kMediaToken).reply, Reply{-2});
    // Both failures with code -2 have an empty reply text and are told by a message instead,
    // whereas the driver's failure has its text in the reply.
    EXPECT_THAT(messages(),
                ElementsAre("보안토큰 PIN번호가 맞지 않습니다.", HasSubstr("메모리가 부족")));
    EXPECT_THAT(requests(), IsEmpty());
}

using Renewal = ManagerTest;

TEST_F(Renewal, WaitsForThePayment) {
    const auto subscriber = plant(subjectFolder());
    const Files before = filesOf(subjectFolder());
    ca.call("set_fee_paid", {{"paid", false}});
    preset(kMediaHardDisk);
    const Certified unpaid = renew();
    EXPECT_EQ(
        unpaid.reply,
        (Reply{
            9017,
            "[인증서 갱신 실패]\n\n오류번호 : 9017\n오류내용 : 과금하지 않은 인증서입니다.\n\n"}));
    // The subject is reported even though the renewal failed.
    EXPECT_EQ(unpaid.subject, kSubject);
    const Json::Value asked = ca.call("take_requests");
    ASSERT_EQ(asked.size(), 1U);
    // The subject's CP949 bytes, through base64 and Python's quote_plus.
    EXPECT_THAT(
        std::string(platform::asText(bytesOf(asked[0]["body"]))),
        testing::MatchesRegex("DNData=Y249yKux5rW%2FLG91PXBlcnNvbmFsLG89UXVpbGxtYXJrLGM9S1I%3D&"
                              "Serial=[0-9A-F]+\\+%28[0-9]+%29"));

    preset(kMediaHardDisk);
    // Asks about the payment at a closed port. Not knowing whether the fee was paid has a code of
    // its own, 9018 rather than 9017, and stops the renewal just the same.
    EXPECT_THAT(certify(QM_CertUpdate, In(ca.host()), kClosedPort, In("/pay")).reply,
                Fails(9018, "과금여부 확인에 실패했습니다."));
    EXPECT_EQ(filesOf(subjectFolder()), before);
}

TEST_F(Renewal, AWeakPasswordMustBeReplaced) {
    plant(subjectFolder(), {}, "weak");
    // With a preset there is no dialog to ask for a better password, so the renewal ends with the
    // reason. With a chosen certificate the user is asked, and may cancel or give a new one, which
    // then protects both pairs.
    preset(kMediaHardDisk, "weak");
    EXPECT_EQ(renew().reply, (Reply{-1, "비밀번호 길이는 10자리 이상이어야 합니다."}));

    choose(kMediaHardDisk, "weak");
    EXPECT_EQ(renew().reply, (Reply{-1, "비밀번호 입력을 취소하였습니다"}));
    // Neither attempt got as far as the question about the payment.
    EXPECT_THAT(requests(), IsEmpty());

    choose(kMediaHardDisk, "weak");
    dialogs.answers.newPasswords = {kPassword};
    EXPECT_EQ(renew().reply, kDone);
    EXPECT_TRUE(pairOpens(subjectFolder(), "sign", kPassword));
    EXPECT_TRUE(pairOpens(subjectFolder(), "km", kPassword));
}

TEST_F(Renewal, KeysThatCannotBeStoredGoToTheBackup) {
    // The same layout one level above the program's folder, where the manager also finds pairs.
    // The renewed pair would go to the usual folder, which a plain file blocks, so it ends in the
    // backup and the old one stays where it was.
    const Path olderPlace = subjectFolder(programFolder().parent_path());
    plant(olderPlace);
    writeFile(subjectFolder(), "a file in the way");
    preset(kMediaHardDisk);
    EXPECT_THAT(renew().reply, Fails(9002, "오류번호 : 9522"));
    EXPECT_TRUE(pairOpens(programFolder() / "Back" / kSubject, "sign", kPassword));
    EXPECT_TRUE(pairOpens(olderPlace, "sign", kPassword));
}

TEST_F(Renewal, KeepsACopyOfAnotherSubjectsPairThatTheRenewedOneReplaces) {
    plant(subjectFolder(), {}, kOtherPassword);
    const Files old = filesOf(subjectFolder());
    const auto own =
        plant(subjectFolder().parent_path() / "cn=Mallory,ou=personal,o=Quillmark,c=KR",
              {{"name", "Mallory"}});
    EXPECT_EQ(call(QM_SetRenewalConfig, In("False"), In(""), In("HARDDISK"), In(own.subject),
                   In(kPassword)),
              kDone);
    // The authority answers the renewal for Mallory with a certificate of kSubject. Storing it
    // touches the folder of a pair that was never opened here, so that pair must be copied aside
    // first.
    ca.misbehave("kur", "other-subject");
    ASSERT_EQ(renew().reply, kDone);
    EXPECT_TRUE(pairOpens(subjectFolder(), "sign", kPassword));

    std::vector<Path> copies;
    for (const auto& entry :
         std::filesystem::directory_iterator(programFolder() / "Back" / kSubject)) {
        copies.push_back(entry.path());
    }
    ASSERT_EQ(copies.size(), 1U);
    EXPECT_EQ(filesOf(copies[0]), old);
    EXPECT_TRUE(pairOpens(copies[0], "sign", kOtherPassword));
}

using Revocation = ManagerTest;

TEST_F(Revocation, NeedsAReasonAndAYesAndSurvivesABrokenKeyManagementPair) {
    const auto subscriber = plant(subjectFolder());
    // Three ways to stop early: no certificate chosen, no reason chosen, and a preset with no yes
    // to the question.
    EXPECT_EQ(call(QM_CertRevoke), kCancelled);
    choose(kMediaHardDisk);
    EXPECT_EQ(call(QM_CertRevoke), (Reply{-1, "인증서 폐지사유 선택을 취소하였습니다."}));
    preset(kMediaHardDisk);
    EXPECT_EQ(call(QM_CertRevoke), kCancelled);
    EXPECT_THAT(requests(), IsEmpty());

    ca.misbehave("rr", "reject");
    preset(kMediaHardDisk);
    user.answers = {true, true};
    EXPECT_THAT(call(QM_CertRevoke), Fails(9004, "[인증서 폐지 실패]"));
    EXPECT_TRUE(pairOpens(subjectFolder(), "sign", kPassword));

    // Only the key management key is damaged. The request needs the signing pair, so the
    // revocation must still go through.
    writeFile(subjectFolder() / "kmPri.key", "damaged");
    preset(kMediaHardDisk);
    user.answers = {true, false};
    EXPECT_EQ(call(QM_CertRevoke), kDone);
    EXPECT_EQ(ca.status(subscriber.sign.certificate), "revoked");
}

TEST_F(Revocation, LeavesANewPairThatAnotherPageStoredWhereTheRevokedOneLay) {
    const auto revoked = plant(subjectFolder());
    preset(kMediaHardDisk);
    user.answers = {true, true};
    // Of the same subject and under the same password, stored while the revocation talked with
    // the authority.
    std::optional<PracticeAuthority::Subscriber> newer;
    // Runs while the question about the deletion is open, that is, after the authority has revoked
    // the old pair and before anything is deleted. The deletion must then notice that the folder
    // holds another certificate.
    user.onQuestion = [&](const std::string& text) {
        if (text.find("삭제하시겠습니까") != std::string::npos) {
            newer = plant(subjectFolder());
        }
    };
    EXPECT_EQ(call(QM_CertRevoke), kDone);
    // The hook refers to the local variable newer, so it must not outlive this test's use of it.
    user.onQuestion = nullptr;
    ASSERT_TRUE(newer);
    EXPECT_EQ(ca.status(revoked.sign.certificate), "revoked");
    EXPECT_EQ(ca.status(newer->sign.certificate), "good");
    EXPECT_EQ(signer(kMediaHardDisk), newer->sign.certificate);
    EXPECT_TRUE(pairOpens(subjectFolder(), "km", kPassword));
    EXPECT_THAT(clientLog(), HasSubstr("인증서 삭제하지 않음"));
}

TEST_F(Revocation, TokenFailuresHaveTheirOwnResults) {
    attach(kMediaToken);
    ASSERT_EQ(issue(kMediaToken).reply, kDone);
    requests();
    preset(kMediaToken, "", "00000000");
    EXPECT_EQ(call(QM_CertHold).code, 9533);

    // The choice logs in once; the login for the request then meets CKR_PIN_INCORRECT.
    token->setRules("fail C_Login 1 0xA0");
    preset(kMediaToken);
    EXPECT_EQ(call(QM_CertHold), Reply{9003});
    // The same failed login as for the hold, but the revocation reports -2 where the hold reports
    // 9003.
    token->setRules("fail C_Login 1 0xA0");
    preset(kMediaToken);
    user.answers = {true};
    EXPECT_EQ(call(QM_CertRevoke), Reply{-2});

    token->setRules("memory 9000 1999");
    preset(kMediaToken);
    EXPECT_EQ(renew().reply, kCancelled);
    preset(kMediaToken);
    user.answers = {true};
    EXPECT_EQ(renew().reply, Reply{-2});
    // Only the second renewal asked about the payment; the first was cancelled before it. Neither
    // went on to request new keys that the token has no room for.
    EXPECT_THAT(requests(), ElementsAre("pay/http"));
}

}  // namespace
}  // namespace test
