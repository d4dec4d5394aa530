/*
 * Drives modal Qt dialogs from a timer, so a test can block in a dialog while its steps are
 * carried out. The builder methods only queue steps, in the order in which the dialogs will
 * appear. look keeps polling for the active modal dialog, has it activated if need be and hands it
 * to perform, which compares it with the front step and runs that step's action through a Screen.
 * An action may block in a further dialog, so look and perform can be re-entered, and acting_
 * tells whose step is running.
 */
#include "tests/support/screen_user.h"

#include <gmock/gmock.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <cstdlib>

#include "platform/gui_thread.h"

namespace test {

std::string Screen::text(const QString& id) const {
    const QWidget& widget = control(id);
    // A plain text edit keeps its content in plainText, not text. A widget without the property
    // yields an empty string.
    const bool isView = qobject_cast<const QPlainTextEdit*>(&widget) != nullptr;
    return widget.property(isView ? "plainText" : "text").toString().toStdString();
}

std::string Screen::focus() const {
    return dialog_.focusWidget() ? dialog_.focusWidget()->objectName().toStdString() : "";
}

QWidget& Screen::usable(const QString& id) const {
    QWidget& widget = control(id);
    if (!widget.isVisible() || !widget.isEnabled()) {
        throw std::runtime_error("control " + id.toStdString() + " cannot be used");
    }
    return widget;
}

void Screen::type(const QString& id, const QString& ascii) const {
    usable(id).setFocus();
    // The focus is looked up again for each character, since a keystroke may move it to another
    // control.
    for (const QChar character : ascii) {
        QTest::keyClicks(dialog_.focusWidget(), character);
    }
}

void Screen::press(Qt::Key key) const {
    // With no focused control the key goes to the dialog itself, so Escape can still cancel it.
    QTest::keyPress(dialog_.focusWidget() ? dialog_.focusWidget() : &dialog_, key);
}

void Screen::click(const QString& id) const {
    QTest::mouseClick(&usable(id), Qt::LeftButton);
}

void Screen::clickRow(const QString& id, int row) const {
    auto& list = control<QTreeWidget>(id);
    // visualItemRect is in viewport coordinates, so a row out of view has to be scrolled in before
    // its centre can be clicked.
    list.scrollToItem(list.topLevelItem(row));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.topLevelItem(row)).center());
}

void Screen::clickTab(const QString& id, int tab) const {
    auto& tabs = control<QTabBar>(id);
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(tab).center());
}

void Screen::pick(const QString& id, int item) const {
    auto& box = control<QComboBox>(id);
    box.showPopup();
    box.view()->setCurrentIndex(box.model()->index(item, 0));
    QTest::keyPress(box.view(), Qt::Key_Enter);
}

ScreenUser::ScreenUser() {
    // Must come before the application is created, which reads it. The 0 keeps a platform that the
    // environment already names.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    application_ = platform::createApplication();
    // Without a display that answered, the application has no windows, and Qt's widget functions
    // would crash on it.
    if (!qobject_cast<QApplication*>(application_.get())) {
        throw std::runtime_error("the display did not answer");
    }
    look();
}

ScreenUser::~ScreenUser() {
    if (!steps_.empty()) {
        ADD_FAILURE() << "dialog " << steps_.front().dialogId << " never appeared";
    }
}

ScreenUser& ScreenUser::in(const std::string& dialogId, Action action) {
    steps_.push_back({dialogId, std::move(action)});
    return *this;
}

ScreenUser& ScreenUser::accepts(const std::string& dialogId) {
    return in(dialogId, [](Screen screen) { screen.ok(); });
}

ScreenUser& ScreenUser::cancels(const std::string& dialogId) {
    return in(dialogId, [](Screen screen) { screen.press(Qt::Key_Escape); });
}

ScreenUser& ScreenUser::enters(const std::string& dialogId, const QString& editId,
                               const QString& ascii) {
    // Captures copies, because the step runs later, when the caller's arguments may be gone.
    return in(dialogId, [=](Screen screen) {
        screen.type(editId, ascii);
        screen.press(Qt::Key_Return);
    });
}

ScreenUser& ScreenUser::namesFile(const std::string& path) {
    return in("file", [path](Screen screen) {
        auto& edit = screen.control<QLineEdit>("fileNameEdit");
        edit.setFocus();
        edit.setText(QString::fromStdString(path));
        screen.press(Qt::Key_Return);
    });
}

ScreenUser& ScreenUser::reads(const std::string& part) {
    return answers(part, true);
}

ScreenUser& ScreenUser::answers(const std::string& part, bool yes) {
    return in("message", [=](Screen screen) {
        // A failed expectation does not end the step, so the button is still clicked.
        EXPECT_THAT(screen.text("text"), testing::HasSubstr(part));
        screen.click(yes ? "1" : "2");
    });
}

void ScreenUser::look() {
    // Set first: a step may not return before the dialogs that it opens have been dealt with.
    QTimer::singleShot(2, application_.get(), [this] { look(); });
    QWidget* dialog = QApplication::activeModalWidget();
    // Passes over a dialog that shows the wait cursor, and the one whose step is still running,
    // which would otherwise use up the next step too.
    if (dialog && dialog->cursor().shape() != Qt::WaitCursor && dialog != acting_) {
        // Controls have the focus only in the active window, and no window manager sees to that.
        if (!dialog->isActiveWindow()) {
            activate(*dialog);
            return;
        }
        activating_ = nullptr;
        // If the action of dialog A opens B and blocks there, acting_ goes from A to B and back to
        // A once B's step returns.
        QWidget* const outer = std::exchange(acting_, dialog);
        perform(*dialog);
        acting_ = outer;
    }
}

void ScreenUser::activate(QWidget& dialog) {
    // Only the first request for a dialog starts the deadline; later rounds just ask again.
    // activating_ becomes null when its dialog is deleted, so a new dialog at the same address
    // gets the full time.
    if (activating_ != &dialog) {
        activating_ = &dialog;
        activationDeadline_.setRemainingTime(kActivationBound);
    }
    if (!activationDeadline_.hasExpired()) {
        dialog.activateWindow();
        return;
    }
    // A dialog used while it is not active would pass where a user could not use it.
    activating_ = nullptr;
    const bool shown = dialog.windowHandle() && dialog.windowHandle()->isExposed();
    ADD_FAILURE() << "dialog " << dialog.objectName().toStdString()
                  << " was not made active within " << kActivationBound.count() / 1000 << " s"
                  << (shown ? "" : ": its window was never shown on the screen");
    // Emptied so that the destructor does not report the same failure again as a dialog that never
    // appeared.
    steps_.clear();
    dialog.close();
}

void ScreenUser::perform(QWidget& dialog) {
    const Screen screen(dialog);
    const std::string id = dialog.objectName().toStdString();
    try {
        if (steps_.empty() || steps_.front().dialogId != id) {
            throw std::runtime_error("not expected: " +
                                     (id == "message" ? screen.text("text") : ""));
        }
        // Taken off the queue before it runs: the action may open another dialog, whose step must
        // then be at the front.
        const Action action = std::move(steps_.front().action);
        steps_.pop_front();
        action(screen);
    } catch (const std::runtime_error& error) {
        ADD_FAILURE() << "dialog " << id << ": " << error.what();
        steps_.clear();
        dialog.close();
    }
}

}  // namespace test
