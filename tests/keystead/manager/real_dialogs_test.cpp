// The shared library with its own dialogs, worked by a user at the screen. The fixture's scripted
// dialogs do not reach into it.
#include "tests/keystead/manager/manager_test.h"
#include "tests/support/screen_user.h"

#include <QLineEdit>

using namespace keystead;

namespace test {
namespace {

// The steps for the dialogs are lined up in screen, in the order in which the dialogs will appear,
// and then the operation is called. The numbers in quotes name dialogs and the controls in them.
// The helpers stand for stretches that several operations share.
class RealDialogs : public ManagerTest {
protected:
    void SetUp() override {
        // This step must be lined up before the base class is set up, since the dialog appears
        // during that set-up.
        screen.accepts("4000");
        ManagerTest::SetUp();
    }

    void passDriver() { screen.accepts("9076").answers("검증 없이 작업을 계속", true); }

    // Every call enrols anew and leaves the codes in enrolment, where the step reads them once the
    // dialog is up.
    void entersCodes() {
        enrolment = ca.enrol();
        screen.in("9000", [this](Screen dialog) {
            dialog.type("9000", enrolment.reference.c_str());
            dialog.type("9002", enrolment.code.c_str());
            dialog.ok();
        });
    }

    void picksTarget(MediaType medium) {
        screen.in("9001", [medium](Screen dialog) {
            // The buttons are indexed by the value of the medium, so their order has to follow
            // MediaType.
            constexpr const char* kButtons[] = {"9002", "9004", "9003", "9001"};
            dialog.click(kButtons[medium]);
            dialog.ok();
        });
        // What comes next depends on the medium: a confirmation for the hard disk, a choice of
        // disk for a removable one, a PIN for a card, and the driver and then a PIN for a token.
        if (medium == kMediaHardDisk) {
            screen.answers("그대로 진행하시겠습니까?", true);
        } else if (medium == kMediaRemovable) {
            screen.accepts("103");
        } else {
            if (medium == kMediaToken) {
                passDriver();
            }
            screen.enters("9021", "9014", kPin);
        }
    }

    void entersNewPassword(const char* password) {
        // The step keeps just the pointer and runs later, so the password must still exist when
        // the dialog appears. Callers pass literals and constants.
        screen.in("9011", [password](Screen dialog) {
            dialog.click("9025");
            dialog.type("9006", password);
            dialog.type("9007", password);
            dialog.ok();
        });
    }

    // The dialog opens on the hard disk, so other media are picked first and their own dialogs are
    // worked before the selection dialog is completed. A token takes its PIN where the others take
    // the password, so the password argument has no effect there.
    void selects(MediaType medium, const char* password = kPassword) {
        if (medium != kMediaHardDisk) {
            screen.in("104", [medium](Screen dialog) { dialog.pick("1004", medium); });
        }
        if (medium == kMediaRemovable) {
            screen.accepts("103");
        } else if (medium == kMediaSmartCard) {
            screen.enters("9021", "9014", kPin);
        } else if (medium == kMediaToken) {
            passDriver();
        }
        screen.enters("104", "1006", medium == kMediaToken ? kPin : password);
    }

    // Returns the certificate that made the signature, so that tests can tell which certificate is
    // in use on the medium.
    platform::Bytes signsOn(MediaType medium, const char* password = kPassword) {
        selects(medium, password);
        return verifiedSigner(call(QM_MakeSign, In("pay 100")));
    }

    ScreenUser screen;
};

class RealLifeCycle : public RealDialogs, public testing::WithParamInterface<MediaType> {};

INSTANTIATE_TEST_SUITE_P(, RealLifeCycle,
                         testing::Values(kMediaHardDisk, kMediaRemovable, kMediaSmartCard,
                                         kMediaToken),
                         mediumOfTest);

// One certificate passes through its whole life on each medium, and the authority's record is
// compared after suspension and revocation. The steps build on each other, so a failed issue or
// renewal ends the test.
TEST_P(RealLifeCycle, IssuesRenewsSuspendsAndRevokes) {
    const MediaType medium = GetParam();
    attach(medium);
    entersCodes();
    picksTarget(medium);
    // No password is chosen for a token. On the other media the first one is refused for its
    // composition, and the same dialog must come back for a second try.
    if (medium != kMediaToken) {
        entersNewPassword("no-digits-here");
        screen.reads("조합으로 입력하십시오.").in("9011", [](Screen dialog) {
            dialog.type("9006", kPassword);
            dialog.type("9007", kPassword);
            dialog.ok();
        });
    }
    ASSERT_EQ(certify(QM_CertIssue).reply, kDone);
    const auto first = signsOn(medium);

    // From here on one of the two ports is closed, so the renewal has to go by way of HTTP, which
    // the request list confirms.
    ASSERT_EQ(initialise(ca, kClosedPort, ca.httpPort()), 0);
    requests();
    selects(medium);
    if (medium == kMediaToken) {
        screen.answers("그래도 보안토큰에서 인증서 갱신을", true);
    }
    ASSERT_EQ(renew().reply, kDone);
    EXPECT_THAT(requests(), Contains("kur/http"));
    const auto second = signsOn(medium);
    // The medium must now sign with the renewed certificate. The later status checks ask for this
    // one.
    EXPECT_NE(second, first);

    selects(medium);
    EXPECT_EQ(call(QM_CertHold), kDone);
    EXPECT_EQ(ca.status(second), "suspended");

    selects(medium);
    screen.accepts("9019").answers("폐지하시겠습니까?", true).answers("삭제하시겠습니까?", true);
    EXPECT_EQ(call(QM_CertRevoke), kDone);
    EXPECT_EQ(ca.status(second), "revoked");

    // Checked last, so that the log covers all operations above.
    for (const std::string& secret : {enrolment.code, std::string(kPassword), std::string(kPin)}) {
        EXPECT_THAT(clientLog(), Not(HasSubstr(secret)));
    }
}

// The password changes early on, and every later step uses the new one. Copy, export and import
// must all carry it along.
TEST_F(RealDialogs, ACertificateIsCheckedMovedAndDeleted) {
    const auto subscriber = plant(subjectFolder());
    // The wrong password brings a message and then the selection dialog again, which is why the
    // selection is made twice for one call.
    selects(kMediaHardDisk, "wrong");
    screen.reads("암호가 맞지 않습니다");
    selects(kMediaHardDisk);
    entersNewPassword(kOtherPassword);
    EXPECT_EQ(call(QM_ChangePWD), kDone);

    selects(kMediaHardDisk, kOtherPassword);
    screen.enters("9020", "9013", subscriber.idn.c_str());
    EXPECT_EQ(call(QM_CheckVID), kDone);

    attach(kMediaRemovable);
    selects(kMediaHardDisk, kOtherPassword);
    picksTarget(kMediaRemovable);
    EXPECT_EQ(call(QM_CertCopy), kDone);
    EXPECT_TRUE(pairOpens(subjectFolder(stick()), "km", kOtherPassword));

    selects(kMediaHardDisk, kOtherPassword);
    // The name is given without an extension here, while the import below asks for the same name
    // with ".pfx", so the export has to add it.
    screen.namesFile(home() / "내 인증서");
    EXPECT_EQ(call(QM_CertExport), kDone);

    selects(kMediaHardDisk, kOtherPassword);
    screen.answers("삭제하시겠습니까?", true);
    EXPECT_EQ(call(QM_CertDelete), kDone);
    EXPECT_FALSE(exists(subjectFolder()));

    screen.namesFile(home() / "내 인증서.pfx");
    screen.enters("9024", "1006", kOtherPassword);
    EXPECT_EQ(call(QM_CertImport), kDone);
    // The certificate was deleted in between, so an equal signer shows that the exported file
    // restored the same one.
    EXPECT_EQ(signsOn(kMediaHardDisk, kOtherPassword), subscriber.sign.certificate);
}

// The list has the focus, but a password typed at once goes to the password field, and Enter then
// signs; Enter on a focused button presses it.
TEST_F(RealDialogs, TheKeyboardAloneSelectsViewsAndSigns) {
    plant(subjectFolder());
    screen.in("104", [](Screen dialog) {
        EXPECT_EQ(dialog.focus(), "1005");
        // The text is sent to the list but must arrive whole in the password field, including the
        // character that moved the focus.
        dialog.type("1005", kPassword);
        EXPECT_EQ(dialog.focus(), "1006");
        EXPECT_EQ(dialog.control<QLineEdit>("1006").text(), kPassword);
        dialog.press(Qt::Key_Return);
    });
    EXPECT_EQ(call(QM_MakeSign, In("pay 100")).code, 0);

    screen.in("104", [](Screen dialog) {
        // With the focus on this button Enter must open the certificate's dialog 105. Had it
        // accepted the selection, the next step would wait for a dialog that does not come.
        dialog.control("1003").setFocus();
        dialog.press(Qt::Key_Return);
    });
    screen.in("105", [](Screen dialog) { dialog.press(Qt::Key_Return); }).cancels("104");
    EXPECT_EQ(call(QM_CertView).code, -1);
}

// Each step opens the next dialog from the one before: the selection, the certificate, the
// authorities, their second tab with the roots, and the digest check.
TEST_F(RealDialogs, ViewingLeadsDownToTheRootsDigest) {
    plant(subjectFolder());
    const std::string digest = shell("sha256sum " + quote(ca.folder() / "root.der")).substr(0, 64);
    screen.in("104", [](Screen dialog) { dialog.click("1003"); });
    screen.in("105", [](Screen dialog) {
        EXPECT_EQ(dialog.text("9015"), "유효한 인증서입니다.");
        dialog.click("9025");
    });
    screen.in("9030", [](Screen dialog) { dialog.clickTab("201", 1); });
    screen.in("9030", [](Screen dialog) { dialog.click("9028"); });
    // "00" is refused, and a second dialog then asks for the digest again and gets the right one.
    screen.enters("9081", "9054", "00").enters("9082", "9052", digest.c_str());
    // After the verdict the dialogs are closed from the innermost outwards. The selection is
    // cancelled in the end, hence the -1.
    screen.reads("신뢰할 수 있습니다").accepts("9030").accepts("105").cancels("104");
    EXPECT_EQ(call(QM_CertView).code, -1);
}

// Each operation is stopped at one dialog after another. At the end the files must equal those at
// the start and no request may have reached the authority, so nothing may be sent or written
// before the last dialog is confirmed.
TEST_F(RealDialogs, EscapeAtAnyDialogChangesNothing) {
    plant(subjectFolder());
    const Files before = filesOf(subjectFolder());

    screen.cancels("9000");
    EXPECT_EQ(certify(QM_CertIssue).reply, (Reply{-1, "인증서 발급을 취소하였습니다"}));
    entersCodes();
    screen.cancels("9001");
    EXPECT_EQ(certify(QM_CertIssue).reply.code, -1);
    entersCodes();
    // The target is settled this time, so the cancelled dialog is the one for the new password.
    picksTarget(kMediaHardDisk);
    screen.cancels("9011").reads("비밀번호 입력을 취소하였습니다");
    EXPECT_EQ(certify(QM_CertIssue).reply.code, -1);
    screen.cancels("104");
    EXPECT_EQ(renew().reply.code, -1);

    // Pairs each operation with the dialog that follows its selection. "file" and "message" stand
    // for the file dialog and the message box, which have no number.
    const std::pair<int (*)(CLTK_BINSTR*), const char*> afterTheSelection[] = {
        {QM_CertRevoke, "9019"}, {QM_ChangePWD, "9011"},     {QM_CheckVID, "9020"},
        {QM_CertExport, "file"}, {QM_CertDelete, "message"},
    };
    for (const auto& [operation, dialog] : afterTheSelection) {
        selects(kMediaHardDisk);
        screen.cancels(dialog);
        EXPECT_EQ(call(operation).code, -1) << dialog;
    }
    EXPECT_EQ(filesOf(subjectFolder()), before);
    EXPECT_THAT(requests(), IsEmpty());
}

}  // namespace
}  // namespace test
