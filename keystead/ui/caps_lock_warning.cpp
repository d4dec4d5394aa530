#include "keystead/ui/caps_lock_warning.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

#include "keystead/ui/controls.h"
#include "platform/wayland_seat.h"

namespace keystead::ui {
namespace {

constexpr std::chrono::seconds kQuietTime(1);
constexpr QPoint kOffsetFromCorner(20, -4);

// A key event carries the modifiers from before the key. Wayland uses the same bit as X11.
bool isLockedAfter(const QKeyEvent& press) {
    const bool before = (press.nativeModifiers() & XCB_MOD_MASK_LOCK) != 0;
    return press.key() == Qt::Key_CapsLock ? !before : before;
}

}  // namespace

CapsLockWarning::CapsLockWarning(QLineEdit& anchor)
    : QLabel("Caps Lock 켜짐", anchor.window()), anchor_(anchor) {
    named(this, kNoId, role::kTip);
    setObjectName("capsLock");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextFormat(Qt::PlainText);
    hide();
    window()->installEventFilter(this);
    for (QWidget* control : window()->findChildren<QWidget*>()) {
        control->installEventFilter(this);
    }
}

bool CapsLockWarning::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched == parent()) {
        QTimer::singleShot(kQuietTime, this, [this] {
            armed_ = true;
            askKeyboard();
        });
    } else if (event->type() == QEvent::FocusIn) {
        askKeyboard();
    } else if (event->type() == QEvent::KeyPress) {
        locked_ = isLockedAfter(*static_cast<QKeyEvent*>(event));
        refresh();
    }
    return false;
}

// An X server answers at once; a Wayland compositor told our windows' keyboard when it entered.
// Elsewhere the last key has told.
void CapsLockWarning::askKeyboard() {
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (const std::optional<bool> locked = platform::wayland::capsLocked()) {
        locked_ = *locked;
    } else if (x11 && QApplication::platformName() == "xcb") {
        // The off-screen platform has that interface too, but no connection behind it.
        xcb_connection_t* connection = x11->connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
            xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr),
            &std::free);
        locked_ = reply && (reply->mask & XCB_MOD_MASK_LOCK) != 0;
    }
    refresh();
}

void CapsLockWarning::refresh() {
    setVisible(armed_ && locked_ && anchor_.isVisible());
    adjustSize();
    move(anchor_.mapTo(window(), anchor_.rect().bottomLeft()) + kOffsetFromCorner);
    raise();
}

}  // namespace keystead::ui
