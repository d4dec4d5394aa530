// Opens every dialog with lifelike contents. With ZEVRA_SCREENSHOTS set to a folder, their pictures
// are saved there.
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "keystead/ui/busy_window.h"
#include "tests/keystead/ui/dialog_test.h"
#include "tests/support/temp_home.h"

namespace {

using namespace keystead;
using test::Screen;

// Sixty-four hex digits, the length of a SHA-256 digest. The first forty serve where a SHA-1
// digest is shown.
const std::string kDigest = "A002916A3F0B5C7E81D4F6629BE05A17C3D8E9407B6F12AD5E38C90471BD2F6E";

// Checks the visible labels and push buttons of a window: each must be as large as its contents
// need, lie wholly inside the window, and, if a label, show plain text. Other controls, such as
// edits and radio buttons, are passed over.
void expectNothingClipped(const QWidget& window) {
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        const auto* label = qobject_cast<const QLabel*>(control);
        if (!control->isVisible() || !(label || qobject_cast<const QPushButton*>(control))) {
            continue;
        }
        SCOPED_TRACE(control->property("text").toString().toStdString());
        // The height of a wrapped label depends on the width it was given, so it is worked out for
        // that width, and no width is demanded. Other controls are measured by their size hint.
        const QSize needed = label && label->wordWrap()
                                 ? QSize(0, label->heightForWidth(label->width()))
                                 : control->sizeHint();
        // expandedTo() takes the larger value in both directions, so equality means that nothing
        // is missing. A label of 200x40 that needs 0x60 expands to 200x60 and fails.
        EXPECT_EQ(control->size().expandedTo(needed), control->size());
        // A control may sit inside another one, so its corner is first translated to the window's
        // coordinates.
        EXPECT_TRUE(window.rect().contains({control->mapTo(&window, QPoint()), control->size()}));
        // With plain text, markup inside a name or message is shown as typed and not interpreted;
        // the warning in the Messages test contains such a tag.
        EXPECT_TRUE(!label || label->textFormat() == Qt::PlainText);
    }
    EXPECT_LE(window.height(), 700) << "too high for a small laptop";
}

void saveScreenshot(QWidget& window, const QString& name) {
    if (const QString folder = qEnvironmentVariable("ZEVRA_SCREENSHOTS"); !folder.isEmpty()) {
        // Lets the event loop run for a moment, so that the window is laid out and painted before
        // it is grabbed.
        QTest::qWait(100);
        QDir().mkpath(folder);
        EXPECT_TRUE(window.grab().save(folder + '/' + name + ".png"));
    }
}

class Appearance : public test::DialogTest {
protected:
    // The visit is registered before the dialog is opened, because open() does not return until
    // the dialog is closed. The Escape at the end closes it; the answer is of no interest here.
    void inspect(const std::string& id, const char* name, const std::function<void()>& open) {
        user.in(id, [&](Screen screen) {
            SCOPED_TRACE(name);
            if (id != "file") {
                expectNothingClipped(screen.dialog());
            }
            saveScreenshot(screen.dialog(), name);
            screen.press(Qt::Key_Escape);
        });
        ui::runWithDialogs(open);
    }
};

TEST_F(Appearance, Questions) {
    // The drive dialog needs a drive to offer. A folder under media stands for one, and its name
    // is the drive letter.
    std::filesystem::create_directories(test::home() / "media/E");
    inspect("9000", "issue-codes", [] { dialogs().askIssueCodes(); });
    inspect("9024", "password", [] { dialogs().askCertPassword(); });
    inspect("9020", "identity", [] { dialogs().askIdentityNumber(); });
    inspect("9021", "pin", [] { dialogs().askPin(PinStyle::Token); });
    inspect("9011", "new-password", [] { dialogs().askNewPassword({}); });
    inspect("9001", "medium", [] { dialogs().chooseMedium({kMediaToken, true}); });
    inspect("103", "drive", [] { dialogs().chooseDrive(DriveList::Readable); });
    inspect("9019", "reason", [] { dialogs().askRevokeReason(); });
    inspect("4000", "root", [] { userInterface().confirmRootHash(kDigest.substr(0, 40)); });
    inspect("9023", "roots", [] { userInterface().confirmRootChange(kDigest, kDigest); });
    inspect("9082", "digest-again", [] { dialogs().askRootDigestAgain(RootDigestKind::Sha1, 1); });
    inspect("login", "login", [] { dialogs().askNetworkLogin("proxy.example", true); });
    inspect("file", "file", [] {
        dialogs().chooseFile({FileRequest::Kind::Save, "내보내기"_ko, "Quillmark.pfx",
                              "Cert Files (*.pfx, *.p12)|*.pfx; *.p12|All Files (*.*)|*.*||"});
    });
}

TEST_F(Appearance, Messages) {
    inspect("message", "question", [] {
        userInterface().showMessage({"주의"_ko, "선택한 인증서를 삭제하시겠습니까?"_ko,
                                     MessageIcon::Question, MessageButtons::YesNoDefaultNo});
    });
    // Mixes both kinds of line break with a tag and a long line, so that wrapping and plain
    // display are tested together.
    inspect("message", "warning", [] {
        userInterface().warn(
            "오류"_ko,
            "[인증서 발급 실패 ]\r\n\r\n<b>cn=홍길동</b>\n** 다른 저장매체에 저장된 인증서를 "
            "먼저 갱신한 다음에 복사하여 이용하시기 바랍니다. ** (지문보안토큰 필수)\n\n"_ko);
    });

    // These two windows wait for no answer from the user, so they are looked at directly and not
    // through inspect(). Both are on the screen at once and go when the test ends.
    ui::CRequestProgressDlg progress("인증서 발급요청을 하고 있습니다"_ko,
                                     "( 인증서 발급에 1분 정도 소요될 수 있습니다. )"_ko);
    ui::CWaitDlg wait("보안토큰에 인증서를 저장하고 있습니다."_ko);
    // Runs the event loop until both windows are up. The minute is only an upper limit for a slow
    // machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress.isVisible() && wait.isVisible(); }, 60'000));
    expectNothingClipped(progress);
    expectNothingClipped(wait);
    saveScreenshot(progress, "progress");
    saveScreenshot(wait, "wait");
}

TEST_F(Appearance, Windows) {
    inspect("104", "selection", [] {
        const auto window = dialogs().openCertSelect({});
        // The rows are set before next(), which runs the window until the user's step ends it. One
        // row has false as its last field and a date long before the others, so that both states
        // are in the picture.
        window->setRows({
            {"홍길동"_ko, "Quillmark", "범용(개인)"_ko, "2031-03-14", true},
            {"(주)한빛상사"_ko, "Quillmark", "전자세금용(법인)"_ko, "2030-11-02", true},
            {"김영희"_ko, "금융결제원"_ko, "은행/보험용"_ko, "2024-06-30", false},
        });
        window->next();
    });
    inspect("105", "certificate", [] {
        const auto window = dialogs().openCertInfo();
        // The fields are told apart by position alone, so the strings have to stay in this order.
        window->setDetails({.trusted = true,
                            .validityText = "유효한 인증서입니다."_ko,
                            .fields = {"V3", "01F4 (500)", "sha256 With RSAEncryption", "Quillmark",
                                       "2030-03-14 09:00:00", "2031-03-14 23:59:59",
                                       "cn=홍길동,ou=personal,o=Quillmark,c=KR"_ko},
                            .policyNotice = "이 인증서는 공인인증서입니다"_ko,
                            .hasPolicyAddress = true,
                            .rootDigest = kDigest});
        window->next();
    });
    inspect("9030", "authorities", [] {
        const auto window = dialogs().openAuthorities();
        window->setRows({{"QuillmarkCA", "한국인터넷진흥원(KISA)"_ko, "공인인증기관"_ko}});
        window->next();
    });
    // The window is a temporary that lives to the end of the statement, which is long enough
    // because next() returns after the user is done.
    const auto drivers = [] { dialogs().openTokenDrivers({"SoftHSM 2", "BIO_Key"})->next(); };
    inspect("9076", "drivers", drivers);
    inspect("9081", "digest", [] { dialogs().openRootDigest(RootDigestKind::Sha256)->next(); });
    inspect("9068", "program", [] { dialogs().openProgramInfo("1.0.0.1", kDigest)->next(); });
}

}  // namespace
