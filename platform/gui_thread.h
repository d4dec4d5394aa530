#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QCoreApplication;

// The one thread on which dialogs run. Unlike the rest of the platform this is a shared library,
// because a program and all the components in it must agree on whose turn it is.
#pragma GCC visibility push(default)
namespace platform {

/// A program's Qt application: one with widgets when a display can be reached, else one without.
/// It does not quit when its last window closes. The calling thread becomes the GUI thread.
std::unique_ptr<QCoreApplication> createApplication();

/// Whether work on the GUI thread may open a window now. If not, a question counts as cancelled.
bool canShowWindows();

struct GuiStopped : std::runtime_error {
    GuiStopped() : std::runtime_error("the program is stopping") {}
};

/// Runs `work` on the GUI thread and waits for it; what it throws is thrown here. Callers take
/// turns, so a second one waits while the first has a dialog open. On the GUI thread itself the
/// work runs at once.
///
/// In a host without a Qt application the calling thread is the GUI thread for this call, with an
/// application that lasts just as long: no widget may outlive the work that made it.
void runOnGuiThread(const std::function<void()>& work);

/// Runs `work` in a turn of runOnGuiThread's callers, on the calling thread, so that the GUI
/// thread holds nothing for it: for work that reaches windows only through runOnGuiThread or by
/// posting to the GUI thread's event loop. The turn is lent while the work waits in a
/// HandOverWhileWaiting (platform/outside_wait.h). On the GUI thread, and in a host without a Qt
/// application, this is runOnGuiThread.
void runInGuiTurn(const std::function<void()>& work);

/// On the GUI thread once its event loop has ended: serves what the work of other threads posted
/// to it meanwhile, so that work that has begun runs to its end.
void serveWorkOfOthers();

/// Whether the calling thread runs work of runInGuiTurn in its own turn, one that a
/// HandOverWhileWaiting lends, so that others may call in meanwhile.
bool lendsGuiTurnWhileHandedOver();

/// From work on the GUI thread: runs `cleanup` there once the present work of runOnGuiThread has
/// given its caller the answer, so that the caller goes on meanwhile: for work that closes windows,
/// the freeing of what they held. In a host without a Qt application it runs before the
/// application ends; where no other thread waits for the work, as soon as that work has ended,
/// even when the GUI thread does it in the middle of another caller's. It must not throw.
void afterAnswer(std::function<void()> cleanup);

/// Lets work that runs on the GUI thread for another thread's runOnGuiThread hand a wait to that
/// thread, which serves it once its turn has ended, so that neither the GUI thread nor the turn is
/// held meanwhile. False when no other thread waits for the work: then it must wait itself.
bool waitAfterTurn(std::function<void()> wait);

/// Takes the waits that the turns of this thread leave while it lives, and serves them when it
/// ends: after the locks that were taken after it have been let go.
class LaterWaits {
public:
    LaterWaits();
    ~LaterWaits();
    LaterWaits(const LaterWaits&) = delete;
    LaterWaits& operator=(const LaterWaits&) = delete;

private:
    std::vector<std::function<void()>> waits_;
    std::vector<std::function<void()>>* outer_;
};

/// For a program that is ending; call it on the GUI thread before joining other threads. Open
/// dialogs are cancelled and no more are shown. Work that has begun ends as soon as the caller
/// returns to the event loop. Work that has not begun, now or later, throws GuiStopped.
void stopGuiWork();

}  // namespace platform
#pragma GCC visibility pop
