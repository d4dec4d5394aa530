// A user in front of the real dialogs, who works through a list of steps with Qt's test input.
// Dialogs and controls are found by their ids, so they may come from a shared library.
#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "tests/support/temp_home.h"

namespace test {

/// One dialog that waits for the user. Using a control that is missing, hidden or disabled throws.
class Screen {
public:
    explicit Screen(QWidget& dialog) : dialog_(dialog) {}

    QWidget& dialog() const { return dialog_; }

    template <typename Control = QWidget>
    Control& control(const QString& id) const {
        if (auto* found = dialog_.findChild<Control*>(id)) {
            return *found;
        }
        throw std::runtime_error("no control " + id.toStdString());
    }

    /// Of a label or an edit, in UTF-8.
    std::string text(const QString& id) const;
    /// The id of the control that has the focus.
    std::string focus() const;

    void type(const QString& id, const QString& ascii) const;
    /// Goes to the control that has the focus.
    void press(Qt::Key key) const;
    void click(const QString& id) const;
    void clickRow(const QString& id, int row) const;
    void clickTab(const QString& id, int tab) const;
    /// Picks an item of a combo box.
    void pick(const QString& id, int item) const;
    void ok() const { click("1"); }

private:
    QWidget& usable(const QString& id) const;

    QWidget& dialog_;
};

/// Makes the process's Qt application, off screen, and acts while the test waits for a dialog. A
/// dialog that no step expects fails the test and is cancelled; so do steps that are left over.
class ScreenUser {
public:
    using Action = std::function<void(Screen)>;

    ScreenUser();
    ~ScreenUser();

    /// The action must end with the input that closes the dialog or opens another.
    ScreenUser& in(const std::string& dialogId, Action action);
    ScreenUser& accepts(const std::string& dialogId);
    ScreenUser& cancels(const std::string& dialogId);
    /// Types into one edit and presses Enter there.
    ScreenUser& enters(const std::string& dialogId, const QString& editId, const QString& ascii);
    ScreenUser& namesFile(const std::string& path);
    /// A message box whose text contains `part`.
    ScreenUser& reads(const std::string& part);
    ScreenUser& answers(const std::string& part, bool yes);

private:
    struct Step {
        std::string dialogId;
        Action action;
    };

    /// A window manager makes a window active soon after it asks, or never.
    static constexpr std::chrono::milliseconds kActivationBound{10000};

    void look();
    /// Asks for the dialog to be made active, and fails the test when that has not happened in
    /// time.
    void activate(QWidget& dialog);
    void perform(QWidget& dialog);

    // Qt's file dialog keeps its history there.
    ScopedVariable configuration_{"XDG_CONFIG_HOME", home()};
    std::unique_ptr<QCoreApplication> application_;
    std::deque<Step> steps_;
    QWidget* acting_ = nullptr;
    QPointer<QWidget> activating_;
    QDeadlineTimer activationDeadline_;
};

}  // namespace test
