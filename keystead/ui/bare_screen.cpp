#include "keystead/ui/bare_screen.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <cstdlib>
#include <memory>

#include "keystead/ui/controls.h"
#include "platform/wayland_seat.h"

namespace keystead::ui {
namespace {

constexpr int kMargin = 24;
constexpr int kBorder = 1;

template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// Qt draws the frame itself where the compositor leaves it to clients, as GNOME's does, and gives
// it minimise and maximise buttons whatever the window's flags say: 6.4's own frame always, and
// 6.8's GNOME-like one wherever the user's title bar layout has them.
bool qtFrameOffersEveryButton() {
    return QGuiApplication::platformName() == "wayland" &&
           !qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION") &&
           !platform::wayland::compositorFramesWindows();
}

/// A window that a Wayland compositor moves when asked, as it cannot be moved by the client.
bool movedByCompositor(QWidget& window) {
    return QGuiApplication::platformName() == "wayland" && window.windowHandle() &&
           window.windowHandle()->startSystemMove();
}

/// The title, and a handle to move the window by.
class TitleStrip final : public QLabel {
public:
    explicit TitleStrip(const QString& title) : QLabel(title) {
        setObjectName("title");
        setRole(*this, role::kHeading);
        setContentsMargins(kMargin, 12, kMargin, 0);
        setCursor(Qt::SizeAllCursor);
    }

private:
    void mousePressEvent(QMouseEvent* event) override {
        if (!movedByCompositor(*window())) {
            grabbedAt_ = event->globalPosition().toPoint() - window()->pos();
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton) {
            window()->move(event->globalPosition().toPoint() - grabbedAt_);
        }
    }

    QPoint grabbedAt_;
};

void addTitleStrip(QWidget& window, bool titled) {
    if (!titled && window.layout() &&
        !window.findChild<QLabel*>("title", Qt::FindDirectChildrenOnly)) {
        window.layout()->setMenuBar(new TitleStrip(window.windowTitle()));
    }
}

}  // namespace

// A window manager of the freedesktop.org conventions (EWMH) names its check window on the root.
bool windowsAreManaged() {
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || QApplication::platformName() != "xcb") {
        return true;
    }
    xcb_connection_t* connection = x11->connection();
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    const Owned<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name),
                              nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const Owned<xcb_get_property_reply_t> property(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
            nullptr),
        &std::free);
    return property && xcb_get_property_value_length(property.get()) > 0;
}

void addTitleOnBareScreen(QWidget& window, bool titled) {
    if (!windowsAreManaged()) {
        addTitleStrip(window, titled);
    }
}

void frameFixedSizeWindow(QWidget& window, bool titled) {
    if (!qtFrameOffersEveryButton() || window.testAttribute(Qt::WA_WState_Created)) {
        addTitleOnBareScreen(window, titled);
        return;
    }
    // Qt draws its frame after all when the flags also ask for a customised one.
    window.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    window.setProperty("frame", "own");
    window.style()->unpolish(&window);
    window.style()->polish(&window);
    if (QLayout* whole = window.layout()) {
        // Inside the border, which the contents would otherwise cover.
        whole->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
        addTitleStrip(window, titled);
    }
}

bool framesItself(const QWidget& window) {
    return window.property("frame") == "own";
}

namespace {

void placeTopRight(QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize size = window.size().expandedTo(window.sizeHint());
    window.move(area.right() + 1 - kMargin - size.width(), area.top() + kMargin);
}

}  // namespace

void placeOnBareScreen(QWidget& window) {
    if (!windowsAreManaged()) {
        placeTopRight(window);
    }
}

void placeBesidePage(QWidget& window) {
    if (QGuiApplication::platformName() == "xcb") {
        placeTopRight(window);
    }
}

bool BackgroundDrag::handle(QWidget& window, const QEvent& event) {
    const bool pressed = event.type() == QEvent::MouseButtonPress;
    if (pressed && framesItself(window) && movedByCompositor(window)) {
        return true;
    }
    if ((!pressed && event.type() != QEvent::MouseMove) || windowsAreManaged()) {
        return false;
    }
    const auto& mouse = static_cast<const QMouseEvent&>(event);
    const QPoint at = mouse.globalPosition().toPoint();
    if (pressed) {
        grabbedAt_ = at - window.pos();
    } else if (grabbedAt_ && (mouse.buttons() & Qt::LeftButton)) {
        window.move(at - *grabbedAt_);
    }
    return true;
}

}  // namespace keystead::ui
