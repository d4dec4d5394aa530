// The dialogs on a real X server, with a window manager and without one. With ZEVRA_SCREENSHOTS
// set to a folder, a picture of the whole screen is saved there for each dialog.
#include <gmock/gmock.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "keystead/support/dialogs.h"
#include "keystead/ui/session.h"
#include "platform/code_page.h"
#include "tests/support/command.h"
#include "tests/support/screen_user.h"
#include "tests/support/temp_home.h"

// On a real X server Qt loads libdbus, which keeps a buffer until the process ends.
extern "C" const char* __lsan_default_suppressions();
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace {

using namespace keystead;
using test::Screen;

/// Xvfb on a display of its own, and a window manager on it if asked. Both end with the object.
class XServer {
public:
    explicit XServer(bool managed) {
        // A server that lost the race for a display number to another test's is started again.
        for (int attempt = 0; attempt < 3 && display_.empty(); ++attempt) {
            startXvfb();
        }
        if (display_.empty()) {
            throw std::runtime_error("Xvfb did not start");
        }
        if (managed) {
            pids_.push_back(start("DISPLAY=" + display_ + " openbox --sm-disable"));
            // A dialog shown before the window manager runs is never made active by it.
            for (int tries = 0; tries < 3000 && !hasWindowManager(); ++tries) {
                QTest::qSleep(10);
            }
            if (!hasWindowManager()) {
                throw std::runtime_error("the window manager did not start");
            }
        }
    }
    ~XServer() {
        for (const pid_t pid : pids_) {
            kill(pid, SIGTERM);
        }
    }

    const std::string& display() const { return display_; }

private:
    void startXvfb() {
        const std::string shown = (test::home() / "display").string();
        std::filesystem::remove(shown);
        // An X server starts afresh whenever its last client leaves, and refuses clients meanwhile:
        // the check below that it takes connections leaves, and so does the application's check.
        pids_.push_back(start("Xvfb -displayfd 1 -noreset -screen 0 1280x1024x24 -nolisten tcp >" +
                              test::quote(shown)));
        std::string number;
        for (int tries = 0; tries < 1000; ++tries) {
            QTest::qSleep(10);
            if (number.empty()) {
                std::ifstream(shown) >> number;
            }
            if (!number.empty() && accepts("/tmp/.X11-unix/X" + number)) {
                display_ = ":" + number;
                return;
            }
        }
        kill(pids_.back(), SIGTERM);
    }

    // A window manager names a window of its own on the root window once it runs.
    bool hasWindowManager() const {
        xcb_connection_t* const connection = xcb_connect(display_.c_str(), nullptr);
        bool found = false;
        if (xcb_connection_has_error(connection) == 0) {
            static constexpr char kName[] = "_NET_SUPPORTING_WM_CHECK";
            xcb_intern_atom_reply_t* const atom = xcb_intern_atom_reply(
                connection, xcb_intern_atom(connection, 1, sizeof kName - 1, kName), nullptr);
            if (atom != nullptr && atom->atom != XCB_ATOM_NONE) {
                const xcb_window_t root =
                    xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
                xcb_get_property_reply_t* const property = xcb_get_property_reply(
                    connection,
                    xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
                    nullptr);
                found = property != nullptr && xcb_get_property_value_length(property) > 0;
                std::free(property);
            }
            std::free(atom);
        }
        xcb_disconnect(connection);
        return found;
    }

    static bool accepts(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool connected =
            connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        close(client);
        return connected;
    }

    static pid_t start(const std::string& command) {
        return std::stoi(test::shell("(" + command + " 2>/dev/null & echo $!)"));
    }

    std::vector<pid_t> pids_;
    std::string display_;
};

void saveScreen(const std::string& name) {
    if (const QString folder = qEnvironmentVariable("ZEVRA_SCREENSHOTS"); !folder.isEmpty()) {
        QTest::qWait(300);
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

    XServer server{managed()};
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
