// The frame of every dialog: a header, a body, and a footer with the buttons. Dialogs are modal and
// live on the GUI thread; one that opens while another exists belongs in front of it.
#pragma once

#include <QDialog>
#include <QEventLoop>
#include <functional>
#include <optional>
#include <utility>

#include "keystead/ui/bare_screen.h"
#include "keystead/ui/controls.h"

namespace keystead::ui {

constexpr int kAcceptId = 1;
constexpr int kRejectId = 2;

/// Tells the desktop, as it allows, that the window waits for an answer whenever it loses the
/// keyboard to another program while `waits` holds.
void markWhenSetAside(QWidget& window, std::function<bool()> waits);

class Dialog : public QDialog {
public:
    ~Dialog() override;

    /// Shows the dialog until it closes; true when it was accepted.
    bool run();

    /// Whether it waits for the user now. At other times it takes no input.
    bool isWaiting() const { return loop_.isRunning() && !resumed_; }

    /// The newest dialog on the screen, or null.
    static Dialog* front();

    void done(int result) override;

protected:
    Dialog(int id, const QString& title, int width);

    /// The icon and the title. What is added to the result stands beneath the title.
    QVBoxLayout& addHeader(const char* iconName);
    QVBoxLayout& body() { return *body_; }

    /// The footer fills from left to right. The accept button is the default one.
    QPushButton* addSideButton(const QString& text, int id, Role role = role::kPlain);
    QPushButton* addButton(const QString& text, int id, Role role = role::kPlain);
    QPushButton* addAcceptButton(const QString& text = "확인");
    QPushButton* addRejectButton(const QString& text = "취소");
    void addAcceptAndReject();

    void onClick(QAbstractButton* button, std::function<void()> handler);

    /// Shows the dialog if need be, and returns at resume() or when it has closed.
    void waitForUser();
    void resume();

    /// Fits the height to the contents.
    void fit();

    /// For a dialog that asks for what the page shows: it opens away from the page's middle.
    void openBesidePage() { besidePage_ = true; }

    /// Sees each key before `target`, a control of this dialog, does; true drops it.
    virtual bool dropsKey(const QWidget& target, const QKeyEvent& key);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// Presses the focused push button, or the default one from a choice, on Enter.
    bool pressedWithEnter(const QWidget& target, const QKeyEvent& key);
    void changeEvent(QEvent* event) override;
    /// Gives the keyboard to the dialog in front of this one while that one waits.
    void handOnToFront();
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    BackgroundDrag drag_;
    bool titled_ = false;
    bool besidePage_ = false;
    QVBoxLayout* body_ = new QVBoxLayout;
    QHBoxLayout* sideButtons_ = new QHBoxLayout;
    QHBoxLayout* buttons_ = new QHBoxLayout;
    QEventLoop loop_;
    int width_;
    bool resumed_ = false;
    bool closed_ = false;
};

/// A dialog that stays open while its owner acts on what the user asked for.
template <typename Action>
class ActionDialog : public Dialog {
public:
    /// The default action once the dialog is closed.
    Action next() {
        waitForUser();
        return std::exchange(action_, {});
    }

protected:
    using Dialog::Dialog;

    void report(Action action) {
        if (isWaiting()) {
            action_ = std::move(action);
            resume();
        }
    }

private:
    Action action_{};
};

}  // namespace keystead::ui
