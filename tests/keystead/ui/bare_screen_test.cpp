// The dialogs on a real X server, with a window manager and without one. With ZEVRA_SCREENSHOTS
// set to a folder, a picture of the whole screen is saved there for each dialog.
#include <gmock/gmock.h>

#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <filesystem>

#include "keystead/support/dialogs.h"
#include "keystead/ui/session.h"
#include "platform/code_page.h"
#include "tests/support/command.h"
#include "tests/support/screen_user.h"
#include "tests/support/temp_home.h"
#include "tests/support/x_server.h"

// On a real X server Qt loads libdbus, which keeps a buffer until the process ends.
extern "C" const char* __lsan_default_suppressions();
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace {

using namespace keystead;
using test::Screen;

void saveScreen(const std::string& name) {
    if (const QString folder = qEnvironmentVariable("ZEVRA_SCREENSHOTS"); !folder.isEmpty()) {
        QTest::qWait(300);
        QDir().mkpath(folder);
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" +
                                                             QString::fromStdString(name) + ".png");
    }
}

bool showsItsTitle(const QWidget& window) {
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->isVisible() && label->text() == window.windowTitle()) {
            return true;
        }
    }
    return false;
}

class BareScreen : public testing::TestWithParam<bool> {
protected:
    /// Opens the dialog, checks where it stands and that it shows its title, then cancels it.
    void inspect(const std::string& id, const std::string& name,
                 const std::function<void()>& open) {
        user_.in(id, [&](Screen screen) {
            SCOPED_TRACE(name);
            QWidget& window = screen.dialog();
            QTest::qWait(200);
            const QRect area = window.screen()->availableGeometry();
            const QRect frame = window.frameGeometry();
            if (managed()) {
                EXPECT_EQ(window.findChild<QLabel*>("title"), nullptr);
                // The codes that it asks for are in the middle of the page.
                if (id == "9000") {
                    EXPECT_GT(frame.left(), area.center().x());
                }
            } else {
                EXPECT_TRUE(showsItsTitle(window));
                EXPECT_EQ(frame.topRight(), area.topRight() + QPoint(-24, 24));
            }
            EXPECT_TRUE(area.contains(frame));
            saveScreen(name + (managed() ? "-managed" : "-bare"));
            screen.press(Qt::Key_Escape);
        });
        ui::runWithDialogs(open);
    }

    bool managed() const { return GetParam(); }

    test::XServer server{managed()};
    test::ScopedVariable display_{"DISPLAY", server.display()};
    test::ScopedVariable platform_{"QT_QPA_PLATFORM", "xcb"};
    // One application for every dialog: Qt's X connection does not survive being made again.
    test::ScreenUser user_;
};

TEST_P(BareScreen, DialogsShowTheirTitleAndKeepOffTheMiddle) {
    std::filesystem::create_directories(test::home() / "media/E");
    inspect("9000", "issue-codes", [] { dialogs().askIssueCodes(); });
    inspect("103", "drive", [] { dialogs().chooseDrive(DriveList::Readable); });
    inspect("9001", "medium", [] { dialogs().chooseMedium({}); });
    inspect("104", "selection", [] {
        const auto window = dialogs().openCertSelect({});
        window->setRows({{"홍길동"_ko, "제브라"_ko, "연습용"_ko, "2027-12-29"}});
        window->next();
    });
    inspect("file", "export", [] {
        dialogs().chooseFile({FileRequest::Kind::Save, "내보내기"_ko, "Quillmark.pfx",
                              "Cert Files (*.pfx, *.p12)|*.pfx; *.p12|All Files (*.*)|*.*||"});
    });
    inspect("file", "import", [] {
        dialogs().chooseFile({FileRequest::Kind::Open, "가져오기"_ko, "Quillmark.pfx",
                              "PFX Files (*.pfx, *.p12)|*.pfx; *.p12|"});
    });
}

// A display that refuses the application fails the test that needs it, not the whole process.
TEST(ScreenUserOnX, FailsPlainlyWhenTheDisplayDoesNotAnswer) {
    const test::ScopedVariable display("DISPLAY", ":65000");
    const test::ScopedVariable platform("QT_QPA_PLATFORM", "xcb");
    EXPECT_THROW(test::ScreenUser(), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, BareScreen, testing::Bool(),
                         [](const auto& info) { return info.param ? "Managed" : "Bare"; });

}  // namespace
