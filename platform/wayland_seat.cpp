#include "platform/wayland_seat.h"

#include <dlfcn.h>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QPlatformSurfaceEvent>
#include <QVersionNumber>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "gtk-shell-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"

namespace platform::wayland {
namespace {

// xkbcommon numbers the eight modifiers of the X core protocol first, in their order, so that
// Lock is the second in every keymap that a compositor sends.
constexpr std::uint32_t kCapsLockMask = 1U << 1;
constexpr std::uint32_t kSeatVersion = 5;
// The first that lets a surface of GNOME's shell protocol go again.
constexpr std::uint32_t kGtkShellVersion = 4;
constexpr int kRoundTrips = 5;
// Longer than a frame of a busy compositor; a compositor that owes a hidden window no frame
// lets it wait that long.
constexpr int kFrameWaitMilliseconds = 200;

/// Our own objects on Qt's connection to the compositor. They live in an event queue of their
/// own, which only this dispatches, on the GUI thread, so that Qt's objects never see their
/// events. Made on first use, and put away with the application, before its connection closes.
class Connection {
public:
    explicit Connection(wl_display* display)
        : display_(display),
          queue_(wl_display_create_queue(display)),
          wrapper_(static_cast<wl_display*>(wl_proxy_create_wrapper(display))) {
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper_), queue_);
        registry_ = wl_display_get_registry(wrapper_);
        wl_registry_add_listener(registry_, &kRegistryListener, this);
        // The globals, then the seat's capabilities, then the keyboard's enter and modifiers.
        for (int trip = 0; trip < 3; ++trip) {
            update();
        }
    }

    ~Connection() {
        if (keyboard_) {
            wl_keyboard_destroy(keyboard_);
        }
        if (seat_) {
            wl_seat_destroy(seat_);
        }
        if (activation_) {
            xdg_activation_v1_destroy(activation_);
        }
        if (gtkShell_) {
            gtk_shell1_destroy(gtkShell_);
        }
        wl_registry_destroy(registry_);
        wl_proxy_wrapper_destroy(wrapper_);
        wl_display_flush(display_);
        wl_event_queue_destroy(queue_);
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// Takes in what the compositor has sent since.
    void update() { wl_display_roundtrip_queue(display_, queue_); }

    bool framesWindows() const { return framesWindows_; }

    std::optional<bool> capsLocked() const {
        return keyboardHere_ ? std::optional((lockedModifiers_ & kCapsLockMask) != 0)
                             : std::nullopt;
    }

    bool activate(wl_surface* surface, const std::string& token) {
        if (!activation_ || !surface || token.empty()) {
            return false;
        }
        xdg_activation_v1_activate(activation_, token.c_str(), surface);
        wl_display_flush(display_);
        return true;
    }

    /// GNOME's shell marks a window that asks for the focus without a startup id as one that
    /// wants the user's attention, where its xdg-activation does nothing with a token that
    /// carries no input.
    bool requestFocus(wl_surface* surface) {
        if (!gtkShell_ || !surface) {
            return false;
        }
        gtk_surface1* asking = gtk_shell1_get_gtk_surface(gtkShell_, surface);
        gtk_surface1_request_focus(asking, nullptr);
        gtk_surface1_release(asking);
        wl_display_flush(display_);
        return true;
    }

    std::string newToken(wl_surface* surface) {
        if (!activation_ || !surface) {
            return {};
        }
        xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(activation_);
        std::string token;
        xdg_activation_token_v1_add_listener(request, &kTokenListener, &token);
        xdg_activation_token_v1_set_surface(request, surface);
        const QString application = QGuiApplication::desktopFileName();
        if (!application.isEmpty()) {
            xdg_activation_token_v1_set_app_id(request, application.toUtf8().constData());
        }
        xdg_activation_token_v1_commit(request);
        for (int trip = 0; trip < kRoundTrips && token.empty(); ++trip) {
            update();
        }
        xdg_activation_token_v1_destroy(request);
        return token;
    }

private:
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        auto& self = *static_cast<Connection*>(data);
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self.seat_) {
            self.seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface,
                                                                std::min(version, kSeatVersion)));
            wl_seat_add_listener(self.seat_, &kSeatListener, data);
        } else if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0 &&
                   !self.activation_) {
            self.activation_ = static_cast<xdg_activation_v1*>(
                wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
        } else if (std::strcmp(interface, gtk_shell1_interface.name) == 0 &&
                   version >= kGtkShellVersion && !self.gtkShell_) {
            self.gtkShell_ = static_cast<gtk_shell1*>(
                wl_registry_bind(registry, name, &gtk_shell1_interface, kGtkShellVersion));
        } else if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) {
            self.framesWindows_ = true;
        }
    }

    static void capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
        auto& self = *static_cast<Connection*>(data);
        const bool hasKeyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
        if (hasKeyboard && !self.keyboard_) {
            // A client may have several keyboards of one seat; each gets every event.
            self.keyboard_ = wl_seat_get_keyboard(seat);
            wl_keyboard_add_listener(self.keyboard_, &kKeyboardListener, data);
        } else if (!hasKeyboard && self.keyboard_) {
            wl_keyboard_destroy(std::exchange(self.keyboard_, nullptr));
            self.keyboardHere_ = false;
        }
    }

    static void keymap(void*, wl_keyboard*, std::uint32_t, int descriptor, std::uint32_t) {
        close(descriptor);
    }

    static void enter(void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {
        static_cast<Connection*>(data)->keyboardHere_ = true;
    }

    static void leave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
        static_cast<Connection*>(data)->keyboardHere_ = false;
    }

    static void modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                          std::uint32_t locked, std::uint32_t) {
        static_cast<Connection*>(data)->lockedModifiers_ = locked;
    }

    static void tokenDone(void* data, xdg_activation_token_v1*, const char* token) {
        *static_cast<std::string*>(data) = token;
    }

    static constexpr wl_registry_listener kRegistryListener{
        .global = &global,
        .global_remove = [](void*, wl_registry*, std::uint32_t) {},
    };
    static constexpr wl_seat_listener kSeatListener{
        .capabilities = &capabilities,
        .name = [](void*, wl_seat*, const char*) {},
    };
    static constexpr wl_keyboard_listener kKeyboardListener{
        .keymap = &keymap,
        .enter = &enter,
        .leave = &leave,
        .key = [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                  std::uint32_t) {},
        .modifiers = &modifiers,
        .repeat_info = [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
    };
    static constexpr xdg_activation_token_v1_listener kTokenListener{.done = &tokenDone};

    wl_display* display_;
    wl_event_queue* queue_;
    wl_display* wrapper_;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    xdg_activation_v1* activation_ = nullptr;
    gtk_shell1* gtkShell_ = nullptr;
    bool framesWindows_ = false;
    bool keyboardHere_ = false;
    std::uint32_t lockedModifiers_ = 0;
};

Connection* made = nullptr;

QPlatformNativeInterface* nativeInterface() {
    return QGuiApplication::platformName() == "wayland" ? QGuiApplication::platformNativeInterface()
                                                        : nullptr;
}

/// Our connection, up to date; none off Wayland.
Connection* connection() {
    if (!made) {
        QPlatformNativeInterface* native = nativeInterface();
        auto* display =
            native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
                   : nullptr;
        if (!display) {
            return nullptr;
        }
        made = new Connection(display);
        // Post routines run as the application ends, while its connection is still open.
        qAddPostRoutine([] { delete std::exchange(made, nullptr); });
    } else {
        made->update();
    }
    return made;
}

wl_surface* surfaceOf(QWindow& window) {
    QPlatformNativeInterface* native = nativeInterface();
    return native ? static_cast<wl_surface*>(native->nativeResourceForWindow("surface", &window))
                  : nullptr;
}

// Qt before 6.8 destroys a window's frame callback on the GUI thread as the window goes off the
// screen, while its own thread for frame events destroys the same callback as the compositor's
// answer comes in, and no lock keeps the two apart. When they meet, libwayland frees the callback
// and then lets go of it once more, and aborts the program: a loaded machine has them meet now and
// then, as a dialog closes. Qt's wait for a window's frame ends only once the frame thread has
// destroyed the callback and forgotten it, so a window that waits before it hides leaves the GUI
// thread nothing to destroy. Qt does not publish that wait; it is found by its name in Qt's
// Wayland library, and used only on a window that is that library's.
using FrameWait = bool (*)(void* window, int milliseconds);

/// QtWaylandClient::QWaylandWindow::waitForFrameSync(int), which the C++ ABI of this platform
/// calls as a function that takes the object first. None where Qt's Wayland library is not loaded
/// or has no such member.
FrameWait qtFrameWait() {
    void* library = dlopen("libQt6WaylandClient.so.6", RTLD_LAZY | RTLD_NOLOAD);
    return library ? reinterpret_cast<FrameWait>(
                         dlsym(library, "_ZN15QtWaylandClient14QWaylandWindow16waitForFrameSyncEi"))
                   : nullptr;
}

class FrameSettler final : public QObject {
public:
    FrameSettler(wl_display* display, FrameWait wait)
        : QObject(QCoreApplication::instance()), display_(display), wait_(wait) {
        QCoreApplication::instance()->installEventFilter(this);
    }

private:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated) {
            if (auto* window = qobject_cast<QWindow*>(watched)) {
                // Told before Qt's Wayland window hides, also as the window is destroyed.
                connect(window, &QWindow::visibleChanged, this, &FrameSettler::visibilityChanged,
                        Qt::UniqueConnection);
            }
        }
        return false;
    }

    void visibilityChanged(bool visible) {
        auto* window = qobject_cast<QWindow*>(sender());
        if (!window || visible || isPopup(*window)) {
            return;
        }
        QPlatformWindow* platformWindow = window->handle();
        auto* waylandWindow = dynamic_cast<QObject*>(platformWindow);
        // Qt's Wayland window begins with its QObject, where the wait takes the window.
        if (!waylandWindow || !waylandWindow->inherits("QtWaylandClient::QWaylandWindow") ||
            dynamic_cast<void*>(platformWindow) != static_cast<void*>(waylandWindow)) {
            return;
        }
        // The commit that asked for the frame may still be in Qt's buffer.
        wl_display_flush(display_);
        wait_(waylandWindow, kFrameWaitMilliseconds);
    }

    // A popup that has the keyboard keeps it until the compositor learns that the popup went,
    // and Qt drops the keys that reach a window it no longer has: a list of completions, which
    // closes as the user types, would lose the keys typed while it waited.
    static bool isPopup(const QWindow& window) {
        const Qt::WindowType type = window.type();
        return type == Qt::Popup || type == Qt::ToolTip;
    }

    wl_display* display_;
    FrameWait wait_;
};

}  // namespace

bool compositorFramesWindows() {
    const Connection* wayland = connection();
    return wayland && wayland->framesWindows();
}

std::optional<bool> capsLocked() {
    const Connection* wayland = connection();
    return wayland ? wayland->capsLocked() : std::nullopt;
}

bool activateWithStartupToken(QWindow& window) {
    Connection* wayland = connection();
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (!wayland || token.isEmpty() || !wayland->activate(surfaceOf(window), token.toStdString())) {
        return false;
    }
    qunsetenv("XDG_ACTIVATION_TOKEN");  // It is good for one activation.
    return true;
}

void settleFramesBeforeHiding() {
    QPlatformNativeInterface* native = nativeInterface();
    auto* display =
        native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
               : nullptr;
    if (!display || QLibraryInfo::version() >= QVersionNumber(6, 8)) {
        return;
    }
    if (const FrameWait wait = qtFrameWait()) {
        new FrameSettler(display, wait);
    }
}

bool askForAttention(QWindow& window) {
    Connection* wayland = connection();
    wl_surface* surface = surfaceOf(window);
    return wayland && (wayland->requestFocus(surface) ||
                       wayland->activate(surface, wayland->newToken(surface)));
}

}  // namespace platform::wayland
