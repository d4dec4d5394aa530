#include "keystead/ui/dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <vector>

#include "keystead/ui/busy_window.h"
#include "platform/gui_thread.h"
#include "platform/wayland_seat.h"

namespace keystead::ui {
namespace {

constexpr int kMargin = 24;
constexpr int kHeaderIconSize = 40;
constexpr std::chrono::milliseconds kMarkAgainAfter{500};

std::vector<Dialog*> existing;

bool isInput(const QEvent& event) {
    switch (event.type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonPress:
        case QEvent::Shortcut:
        case QEvent::Wheel:
            return true;
        default:
            return false;
    }
}

// A Wayland compositor lets no client keep its window above others, so a click on the page can
// hide a waiting question; it is marked as waiting instead. GNOME marks only a window that
// another covers, and may raise the window clicked a moment after it has taken the keyboard, so
// the window asks once more after that moment. GNOME's shell names no window that has a parent
// in its notices, so for a question asked over another of ours the one at the bottom is asked
// for too; a click on its notice gives it the keyboard, which it hands on to the question.
class SetAsideMark final : public QObject {
public:
    SetAsideMark(QWidget& window, std::function<bool()> waits)
        : QObject(&window), window_(window), waits_(std::move(waits)) {
        window.installEventFilter(this);
    }

private:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::ActivationChange && unseen()) {
            mark();
            QTimer::singleShot(kMarkAgainAfter, this, [this] {
                if (unseen()) {
                    mark();
                }
            });
        }
        return false;
    }

    bool unseen() const {
        return !window_.isActiveWindow() && window_.isVisible() && waits_() &&
               !QApplication::activeWindow();
    }

    void mark() {
        QWindow* asking = window_.windowHandle();
        if (!asking) {
            return;
        }
        if (!platform::wayland::askForAttention(*asking)) {
            QApplication::alert(&window_);
            return;
        }
        QWindow* bottom = asking;
        while (QWindow* parent = bottom->transientParent()) {
            bottom = parent;
        }
        if (bottom != asking) {
            platform::wayland::askForAttention(*bottom);
        }
    }

    QWidget& window_;
    std::function<bool()> waits_;
};

}  // namespace

void markWhenSetAside(QWidget& window, std::function<bool()> waits) {
    new SetAsideMark(window, std::move(waits));
}

Dialog::Dialog(int id, const QString& title, int width) : QDialog(front()), width_(width) {
    named(this, id);
    // Its size is fixed, so a decoration that Qt draws itself, as on Wayland, offers only closing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    applyTheme(*this);
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);

    body_->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    body_->setSpacing(14);
    auto* footer = named(new QFrame, kNoId, role::kFooter);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(kMargin, 12, kMargin, 12);
    row->setSpacing(8);
    row->addLayout(sideButtons_);
    row->addStretch();
    row->addLayout(buttons_);

    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->setSpacing(0);
    whole->addLayout(body_, 1);
    whole->addWidget(footer);

    existing.push_back(this);
    qApp->installEventFilter(this);
    markWhenSetAside(*this, [this] { return isWaiting(); });
}

Dialog::~Dialog() {
    qApp->removeEventFilter(this);
    std::erase(existing, this);
}

Dialog* Dialog::front() {
    for (auto dialog = existing.rbegin(); dialog != existing.rend(); ++dialog) {
        if ((*dialog)->isVisible()) {
            return *dialog;
        }
    }
    return nullptr;
}

bool Dialog::run() {
    waitForUser();
    return result() == Accepted;
}

void Dialog::done(int result) {
    closed_ = true;
    QDialog::done(result);
    resume();
}

QVBoxLayout& Dialog::addHeader(const char* iconName) {
    titled_ = true;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(paragraph(windowTitle(), role::kHeading));
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new IconView(iconName, kHeaderIconSize), 0, Qt::AlignTop);
    header->addLayout(texts, 1);
    body_->addLayout(header);
    return *texts;
}

QPushButton* Dialog::addSideButton(const QString& text, int id, Role role) {
    QPushButton* added = button(text, id, role);
    sideButtons_->addWidget(added);
    return added;
}

QPushButton* Dialog::addButton(const QString& text, int id, Role role) {
    QPushButton* added = button(text, id, role);
    buttons_->addWidget(added);
    return added;
}

QPushButton* Dialog::addAcceptButton(const QString& text) {
    QPushButton* added = addButton(text, kAcceptId, role::kPrimary);
    added->setDefault(true);
    onClick(added, [this] { accept(); });
    return added;
}

QPushButton* Dialog::addRejectButton(const QString& text) {
    QPushButton* added = addButton(text, kRejectId);
    onClick(added, [this] { reject(); });
    return added;
}

void Dialog::addAcceptAndReject() {
    addAcceptButton();
    addRejectButton();
}

void Dialog::onClick(QAbstractButton* button, std::function<void()> handler) {
    connect(button, &QAbstractButton::clicked, this, std::move(handler));
}

void Dialog::waitForUser() {
    if (closed_ || !platform::canShowWindows()) {
        return;
    }
    const BusyWindowsHidden outOfTheWay;
    if (!isVisible()) {
        frameFixedSizeWindow(*this, titled_);
        fit();
        if (besidePage_) {
            placeBesidePage(*this);
        } else {
            placeOnBareScreen(*this);
        }
        show();
        raise();
        platform::wayland::activateWithStartupToken(*windowHandle());
    }
    activateWindow();
    unsetCursor();
    resumed_ = false;
    loop_.exec();
}

void Dialog::resume() {
    resumed_ = true;
    setCursor(Qt::WaitCursor);
    loop_.quit();
}

void Dialog::fit() {
    ensurePolished();
    QLayout& whole = *layout();
    const int width = std::max(width_, whole.totalMinimumSize().width());
    setFixedSize(width, whole.hasHeightForWidth() ? whole.totalHeightForWidth(width)
                                                  : whole.totalSizeHint().height());
}

void Dialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        handOnToFront();
    }
}

// A click on the desktop's notice for the dialog beneath gives that one the keyboard.
void Dialog::handOnToFront() {
    Dialog* asking = front();
    if (asking && asking != this && asking->isWaiting()) {
        asking->raise();
        asking->activateWindow();
    }
}

void Dialog::mousePressEvent(QMouseEvent* event) {
    if (!drag_.handle(*this, *event)) {
        QDialog::mousePressEvent(event);
    }
}

void Dialog::mouseMoveEvent(QMouseEvent* event) {
    if (!drag_.handle(*this, *event)) {
        QDialog::mouseMoveEvent(event);
    }
}

bool Dialog::dropsKey(const QWidget&, const QKeyEvent&) {
    return false;
}

bool Dialog::eventFilter(QObject* watched, QEvent* event) {
    const auto* target = qobject_cast<QWidget*>(watched);
    if (!isInput(*event) || !target || target->window() != this) {
        return false;
    }
    // A key that a control has not used comes here again for each of its parents.
    const bool isNewKey = event->type() == QEvent::KeyPress && target == focusWidget();
    if (!isWaiting()) {
        return true;
    }
    if (!isNewKey) {
        return false;
    }
    const auto& key = *static_cast<QKeyEvent*>(event);
    return dropsKey(*target, key) || pressedWithEnter(*target, key);
}

// Some desktops, GNOME among them, have Enter press a focused radio button and open a focused
// combo box, as Space does, so that it would never reach the default button.
bool Dialog::pressedWithEnter(const QWidget& target, const QKeyEvent& key) {
    const bool isEnter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    if (!isEnter || (key.modifiers() & ~Qt::KeypadModifier) != 0) {
        return false;
    }
    QPushButton* pressed = nullptr;
    if (const auto* focused = qobject_cast<const QPushButton*>(&target)) {
        pressed = const_cast<QPushButton*>(focused);
    } else if (qobject_cast<const QAbstractButton*>(&target) ||
               qobject_cast<const QComboBox*>(&target)) {
        const auto buttons = findChildren<QPushButton*>();
        const auto isDefault = [](const QPushButton* button) {
            return button->isDefault() && button->isVisible();
        };
        if (const auto found = std::ranges::find_if(buttons, isDefault); found != buttons.end()) {
            pressed = *found;
        }
    }
    if (!pressed) {
        return false;
    }
    if (pressed->isEnabled()) {
        pressed->click();
    }
    return true;
}

}  // namespace keystead::ui
