#include "platform/gui_thread.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QThread>
#include <atomic>
#include <clocale>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/c_handle.h"
#include "platform/outside_wait.h"
#include "platform/page_site.h"
#include "platform/wayland_seat.h"

namespace platform {
namespace {

std::mutex mutex;
std::condition_variable changed;
bool turnTaken = false;
std::atomic<bool> stopped = false;
/// Set while this library's own short-lived application exists.
std::atomic<bool> applicationIsBorrowed = false;
thread_local bool holdsTurn = false;
thread_local bool worksInOwnTurn = false;
/// What the work of the present turn left for its caller.
std::vector<std::function<void()>> waitsAfterTurn;
thread_local std::vector<std::function<void()>>* laterWaits = nullptr;
/// The cleanups of the GUI thread's present work, run once its caller has the answer.
thread_local std::vector<std::function<void()>>* cleanups = nullptr;

/// Collects the cleanups of the work done while it lives, and runs them when told to.
class Cleanups {
public:
    Cleanups() : outer_(std::exchange(cleanups, &list_)) {}
    ~Cleanups() {
        cleanups = outer_;
        run();
    }
    Cleanups(const Cleanups&) = delete;
    Cleanups& operator=(const Cleanups&) = delete;

    void run() {
        for (auto& cleanup : std::exchange(list_, {})) {
            cleanup();
        }
    }

private:
    std::vector<std::function<void()>> list_;
    std::vector<std::function<void()>>* outer_;
};

/// Where the Wayland compositor named by the environment listens, as libwayland finds it.
std::string waylandSocket() {
    const QByteArray name = qEnvironmentVariable("WAYLAND_DISPLAY", "wayland-0").toLocal8Bit();
    if (name.startsWith('/')) {
        return name.toStdString();
    }
    const QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
    return folder.isEmpty() ? std::string() : folder.toStdString() + "/" + name.toStdString();
}

bool waylandAnswers() {
    const std::string path = waylandSocket();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    path.copy(address.sun_path, path.size());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool answers =
        socket >= 0 && connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (socket >= 0) {
        close(socket);
    }
    return answers;
}

bool hasWaylandPlugin() {
    const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
    return QFileInfo::exists(plugins + "/platforms/libqwayland-generic.so");
}

/// Qt aborts the process when it cannot reach the display that it chooses, so the platform is
/// chosen here, from what answers: the one that QT_QPA_PLATFORM names first that does, else the
/// session's Wayland compositor when Qt can speak to it, else its X server. Keep the probe until
/// Qt has connected: an X server resets when its last client leaves.
class DisplayProbe {
public:
    DisplayProbe() {
        const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
        if (!chosen.isEmpty()) {
            for (const QByteArray& name : chosen.split(';')) {
                if (reaches(name)) {
                    platform_ = name;
                    return;
                }
            }
        } else if ((qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                    qgetenv("XDG_SESSION_TYPE") == "wayland") &&
                   hasWaylandPlugin() && reaches("wayland")) {
            platform_ = "wayland";
        } else if (reaches("xcb")) {
            platform_ = "xcb";
        }
    }

    bool answers() const { return !platform_.isEmpty(); }

    /// What Qt is to use: "wayland", "xcb" or another platform, with its options.
    const QByteArray& platform() const { return platform_; }

private:
    bool reaches(const QByteArray& name) {
        if (name.startsWith("wayland")) {
            return waylandAnswers();
        }
        if (name.startsWith("xcb")) {
            connection_.reset(xcb_connect(nullptr, nullptr));
            return xcb_connection_has_error(connection_.get()) == 0;
        }
        return !name.isEmpty();
    }

    QByteArray platform_;
    CHandle<xcb_connection_t, xcb_disconnect> connection_;
};

class Turn {
public:
    Turn() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [] { return !turnTaken || stopped; });
        if (stopped) {
            throw GuiStopped();
        }
        turnTaken = holdsTurn = true;
    }

    ~Turn() {
        std::vector<std::function<void()>> waits;
        {
            const std::lock_guard lock(mutex);
            waits.swap(waitsAfterTurn);
            turnTaken = holdsTurn = false;
            changed.notify_all();
        }
        for (auto& wait : waits) {
            if (laterWaits) {
                laterWaits->push_back(std::move(wait));
            } else {
                wait();
            }
        }
    }

    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
};

bool onGuiThread() {
    if (holdsTurn || applicationIsBorrowed) {
        return holdsTurn;
    }
    const auto* application = QCoreApplication::instance();
    return application && application->thread() == QThread::currentThread();
}

void runWithBorrowedApplication(const std::function<void()>& work) {
    struct Borrowing {
        Borrowing() { applicationIsBorrowed = true; }
        ~Borrowing() { applicationIsBorrowed = false; }
    } const borrowing;
    const DisplayProbe display;
    const auto application = display.answers() ? createApplication() : nullptr;
    Cleanups cleanupsOfWork;
    work();
}

void postAndWait(const std::function<void()>& work) {
    struct Call {
        bool begun = false;
        bool ended = false;
        std::exception_ptr failure;
    };
    const auto call = std::make_shared<Call>();
    const auto run = [call, &work] {
        std::unique_lock lock(mutex);
        if (stopped) {
            return;  // The caller has gone, and `work` with it.
        }
        call->begun = true;
        lock.unlock();
        Cleanups cleanupsOfWork;
        try {
            work();
        } catch (...) {
            call->failure = std::current_exception();
        }
        lock.lock();
        call->ended = true;
        changed.notify_all();
        lock.unlock();
        cleanupsOfWork.run();
    };
    QMetaObject::invokeMethod(QCoreApplication::instance(), run, Qt::QueuedConnection);

    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return call->ended || (stopped && !call->begun); });
    if (!call->ended) {
        throw GuiStopped();
    }
    if (call->failure) {
        std::rethrow_exception(call->failure);
    }
}

}  // namespace

std::unique_ptr<QCoreApplication> createApplication() {
    // Qt keeps references to these, and takes out what it reads. It is not given the real
    // arguments: none are meant for it.
    static int count = 1;
    static QByteArray platform;
    static char platformOption[] = "-platform";
    static char* arguments[] = {program_invocation_name, nullptr, nullptr, nullptr};

    // Qt adopts the user's locale, which would change how the C library formats and compares.
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    std::unique_ptr<QCoreApplication> application;
    if (const DisplayProbe display; display.answers()) {
        platform = display.platform();
        count = 3;
        arguments[1] = platformOption;
        arguments[2] = platform.data();
        application = std::make_unique<QApplication>(count, arguments);
        QApplication::setQuitOnLastWindowClosed(false);
        wayland::settleFramesBeforeHiding();
    } else {
        count = 1;
        arguments[1] = nullptr;
        application = std::make_unique<QCoreApplication>(count, arguments);
    }
    std::setlocale(LC_ALL, locale.c_str());
    return application;
}

bool canShowWindows() {
    return !stopped && qobject_cast<QApplication*>(QCoreApplication::instance());
}

void runOnGuiThread(const std::function<void()>& work) {
    if (onGuiThread()) {
        // No other thread waits for this work, and the work of another caller that the GUI thread
        // may be in the middle of has nothing to do with what this leaves behind.
        const Cleanups cleanupsOfWork;
        work();
        return;
    }
    const OutsideWait waiting;  // For the turn and for the work, which may be a dialog.
    const Turn turn;
    if (QCoreApplication::instance()) {
        // The work is done for the caller's page.
        postAndWait([&work, site = pageSite()] {
            const ForPageSite forCaller(site);
            work();
        });
    } else {
        runWithBorrowedApplication(work);
    }
}

void runInGuiTurn(const std::function<void()>& work) {
    if (onGuiThread() || !QCoreApplication::instance()) {
        runOnGuiThread(work);
        return;
    }
    std::optional<Turn> turn;
    {
        const OutsideWait waiting;
        turn.emplace();
    }
    // What the work left for after the turn goes with it while the turn is lent, since whoever
    // takes the turn meanwhile serves what it finds.
    std::vector<std::function<void()>> ownWaits;
    const PlaceWhileWaiting handedOver(
        [&ownWaits] {
            const std::lock_guard lock(mutex);
            ownWaits = std::exchange(waitsAfterTurn, {});
            turnTaken = holdsTurn = false;
            changed.notify_all();
        },
        [&ownWaits] {
            std::unique_lock lock(mutex);
            changed.wait(lock, [] { return !turnTaken; });
            turnTaken = holdsTurn = true;
            waitsAfterTurn = std::exchange(ownWaits, {});
        },
        PlaceWhileWaiting::Lent::OnlyWhenHandedOver);
    struct Marked {
        Marked() : outer(std::exchange(worksInOwnTurn, true)) {}
        ~Marked() { worksInOwnTurn = outer; }
        bool outer;
    } const marked;
    const Cleanups cleanupsOfWork;
    work();
}

bool lendsGuiTurnWhileHandedOver() {
    return worksInOwnTurn;
}

void serveWorkOfOthers() {
    if (const auto* application = QCoreApplication::instance();
        application && application->thread() == QThread::currentThread()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
}

void afterAnswer(std::function<void()> cleanup) {
    if (cleanups) {
        cleanups->push_back(std::move(cleanup));
    } else {
        cleanup();
    }
}

bool waitAfterTurn(std::function<void()> wait) {
    if (!onGuiThread()) {
        return false;
    }
    const std::lock_guard lock(mutex);
    if (!turnTaken) {
        return false;
    }
    waitsAfterTurn.push_back(std::move(wait));
    return true;
}

LaterWaits::LaterWaits() : outer_(std::exchange(laterWaits, &waits_)) {}

LaterWaits::~LaterWaits() {
    laterWaits = outer_;
    for (const auto& wait : waits_) {
        wait();
    }
}

void stopGuiWork() {
    if (canShowWindows()) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible()) {
                dialog->done(QDialog::Rejected);
            }
        }
    }
    const std::lock_guard lock(mutex);
    stopped = true;
    changed.notify_all();
}

}  // namespace platform
