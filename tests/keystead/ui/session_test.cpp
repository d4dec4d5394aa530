#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/gui_thread.h"
#include "tests/keystead/ui/dialog_test.h"
#include "tests/support/temp_home.h"

namespace {

using namespace keystead;
using test::Screen;
using namespace std::chrono_literals;

using Session = test::DialogTest;

QWidget* visibleWindow(const QString& id) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == id && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

TEST_F(Session, ProgressAppearsWhileTheWorkBlocksAndMakesWayForAQuestion) {
    std::promise<QString> seen;
    QTimer watcher;
    watcher.callOnTimeout([&] {
        if (const QWidget* window = visibleWindow("9049")) {
            watcher.stop();
            seen.set_value(window->findChild<QLabel*>("9020")->text());
        }
    });
    watcher.start(5);
    user.in("message", [](Screen screen) {
        EXPECT_FALSE(visibleWindow("9049"));
        screen.ok();
    });
    ui::runWithDialogs([&] {
        const auto progress = dialogs().showProgress("TCP", "");
        progress->SetMessages("HTTP", "");
        EXPECT_EQ(seen.get_future().get(), "HTTP");
        userInterface().warn("", "");
    });
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

// A closed window is put away at once, though its freeing may wait: a wait window neither comes
// back on its own nor after a question, and a password edit is empty once its dialog is gone.
TEST_F(Session, AClosedWindowStaysClosedAndKeepsNoPassword) {
    std::atomic<bool> closed = false;
    std::atomic<bool> reappeared = false;
    QTimer watcher;
    watcher.callOnTimeout([&] {
        if (closed && visibleWindow("9083")) {
            reappeared = true;
        }
    });
    watcher.start(5);
    user.in("104", [](Screen screen) {
        screen.type("1006", "secret");
        screen.ok();
    });
    user.in("message", [&](Screen screen) {
        closed = true;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == "104") {
                EXPECT_FALSE(window->isVisible());
                EXPECT_EQ(window->findChild<QLineEdit*>("1006")->text(), "");
            }
        }
        screen.ok();
    });
    ui::runWithDialogs([&] {
        userInterface().showWait("before its delay");
        {
            const auto shown = userInterface().showWait("shown");
            std::this_thread::sleep_for(400ms);
        }
        EXPECT_EQ(dialogs().openCertSelect({})->next().secret.view(), "secret");
        userInterface().warn("", "");
        std::this_thread::sleep_for(600ms);
    });
    EXPECT_FALSE(reappeared);
}

TEST_F(Session, AFailureClosesTheWindowsAndReachesTheCaller) {
    user.accepts("104");
    const auto failing = [] {
        const auto window = dialogs().openCertSelect({});
        window->next();
        throw std::range_error("");
    };
    EXPECT_THROW(ui::runWithDialogs(failing), std::range_error);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST_F(Session, AnEndingProgramCancelsEveryQuestionAndLetsTheWorkFinish) {
    user.accepts("9001").in("message", [](Screen) {
        platform::stopGuiWork();
        QCoreApplication::exit();
    });
    bool finished = false;
    ui::runWithDialogs([&] {
        EXPECT_FALSE(dialogs().chooseMedium({}));
        const auto wait = userInterface().showWait("");
        EXPECT_FALSE(userInterface().ask("", ""));
        EXPECT_EQ(dialogs().openCertInfo()->next(), CertInfoAction::Close);
        finished = true;
    });
    EXPECT_TRUE(finished);
}

TEST(HostWithoutApplication, GetsOneForEachOperation) {
    const test::ScopedVariable offscreen("QT_QPA_PLATFORM", "offscreen");
    for (int time = 0; time < 2; ++time) {
        ui::runWithDialogs([] {
            QMetaObject::invokeMethod(qApp, [] {
                auto* user = new QTimer(qApp);
                user->callOnTimeout([] {
                    if (auto* box = qobject_cast<QDialog*>(visibleWindow("message"))) {
                        box->accept();
                    }
                });
                user->start(5);
            });
            EXPECT_TRUE(userInterface().ask("", ""));
        });
        EXPECT_FALSE(QCoreApplication::instance());
    }
}

TEST(HostWithoutDisplay, HasEveryQuestionCancelled) {
    const test::ScopedVariable x11("QT_QPA_PLATFORM", "xcb");
    ui::runWithDialogs([] {
        EXPECT_FALSE(dialogs().askCertPassword());
        EXPECT_EQ(dialogs().openCertSelect({})->next().kind, CertSelectAction::Kind::Close);
        EXPECT_FALSE(userInterface().ask("", ""));
    });
}

}  // namespace
