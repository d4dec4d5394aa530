/*
 * Checks how work handed to runOnGuiThread is run, answered, cleaned up after and stopped, with
 * and without an application or a reachable display. In most tests the test's own thread creates
 * the application and so acts as the GUI thread, while std::async supplies the callers. That
 * thread must keep processing events through awaitWithEvents until a caller is done. Environment
 * variables choose the screen and are set before the application exists.
 */
#include "platform/gui_thread.h"

#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <atomic>
#include <future>
#include <thread>

#include "platform/outside_wait.h"
#include "tests/support/temp_home.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// Call it on the thread that made the application. Blocking in get() at once would deadlock,
// because the awaited call needs this thread's events to make progress. get() also rethrows what
// the call threw.
template <typename Result>
Result awaitWithEvents(std::future<Result>& future) {
    while (future.wait_for(1ms) != std::future_status::ready) {
        QCoreApplication::processEvents();
    }
    return future.get();
}

// The future waits for its thread when it is destroyed, so callers keep it and await it with
// events.
std::future<void> callFromAnotherThread(std::function<void()> work) {
    return std::async(std::launch::async, [work] { runOnGuiThread(work); });
}

TEST(GuiThread, UnreachableDisplayMeansNoWindows) {
    const test::ScopedVariable display("DISPLAY", ":4711");
    runOnGuiThread([] { EXPECT_FALSE(canShowWindows()); });
    const auto application = createApplication();
    EXPECT_FALSE(canShowWindows());
}

TEST(GuiThread, HostWithoutAnApplicationGetsOneForEachCall) {
    const test::ScopedVariable screen("QT_QPA_PLATFORM", "offscreen");
    for (int call = 0; call < 2; ++call) {
        // The inner call already runs on the GUI thread and must neither wait for itself nor end
        // the application that the outer one still uses. The second round shows that an
        // application can be created again after the first has gone.
        runOnGuiThread([] { runOnGuiThread([] { EXPECT_TRUE(canShowWindows()); }); });
        EXPECT_EQ(QCoreApplication::instance(), nullptr);
    }
}

TEST(GuiThread, WorkRunsThereAndItsExceptionComesBack) {
    const auto application = createApplication();
    // The thread's id is taken here, while the lambda is built, not on the calling thread.
    auto call = callFromAnotherThread([gui = std::this_thread::get_id()] {
        EXPECT_EQ(std::this_thread::get_id(), gui);
        throw std::range_error("from the work");
    });
    EXPECT_THROW(awaitWithEvents(call), std::range_error);
}

TEST(GuiThread, CleanupsRunThereOnceTheCallerHasItsAnswer) {
    const auto application = createApplication();
    std::promise<void> answered;
    std::thread::id cleanedOn;
    bool cleanedAfterTheAnswer = false;
    auto call = std::async(std::launch::async, [&] {
        runOnGuiThread([&] {
            // The promise is fulfilled only after runOnGuiThread has returned to its caller. A
            // cleanup that held the caller back would wait the full 10 s and record false.
            afterAnswer([&, answer = answered.get_future().share()] {
                cleanedOn = std::this_thread::get_id();
                cleanedAfterTheAnswer = answer.wait_for(10s) == std::future_status::ready;
            });
        });
        answered.set_value();
    });
    awaitWithEvents(call);
    EXPECT_EQ(cleanedOn, std::this_thread::get_id());
    EXPECT_TRUE(cleanedAfterTheAnswer);
}

TEST(GuiThread, CleanupsOfWorkThatTheGuiThreadAsksForRunWhenItEnds) {
    const auto application = createApplication();
    bool cleaned = false;
    bool cleanedAtItsEnd = false;
    auto call = callFromAnotherThread([&] {
        runOnGuiThread([&] { afterAnswer([&] { cleaned = true; }); });
        // Copied before the outer work ends, since a cleanup that ran later would set cleaned too
        // and hide the difference.
        cleanedAtItsEnd = cleaned;
    });
    awaitWithEvents(call);
    EXPECT_TRUE(cleanedAtItsEnd) << "It waited for the other caller's answer.";
}

TEST(GuiThread, CleanupsRunBeforeABorrowedApplicationEnds) {
    const test::ScopedVariable screen("QT_QPA_PLATFORM", "offscreen");
    bool hadTheApplication = false;
    runOnGuiThread([&] {
        afterAnswer([&] { hadTheApplication = QCoreApplication::instance() != nullptr; });
        // Shows that the cleanup is put off and does not run within afterAnswer itself.
        EXPECT_FALSE(hadTheApplication);
    });
    EXPECT_TRUE(hadTheApplication);
}

// Without windows the work waits on its peers on its own thread, and others have the turn only
// while it hands over.
TEST(GuiThread, WorkThatCannotShowWindowsLendsItsTurnOnlyWhileItHandsOver) {
    const test::ScopedVariable display("DISPLAY", ":4711");
    const auto application = createApplication();
    std::atomic<bool> otherRan = false;
    std::future<void> other;
    auto work = std::async(std::launch::async, [&, gui = std::this_thread::get_id()] {
        runInGuiTurn([&] {
            EXPECT_NE(std::this_thread::get_id(), gui);
            EXPECT_TRUE(lendsGuiTurnWhileHandedOver());
            // This caller asks for a turn while the work still holds it, so otherRan tells whether
            // the turn was lent.
            other = callFromAnotherThread([&] { otherRan = true; });
            {
                // An outside wait alone lends nothing: 200 ms pass and the other caller is still
                // held back.
                const OutsideWait waiting;
                std::this_thread::sleep_for(200ms);
                EXPECT_FALSE(otherRan);
            }
            const HandOverWhileWaiting handingOver;
            const OutsideWait waiting;
            // Gives up after about 10 s (1000 times 10 ms), so a turn that is never lent fails the
            // test instead of hanging it.
            for (int tries = 0; !otherRan && tries < 1000; ++tries) {
                std::this_thread::sleep_for(10ms);
            }
            EXPECT_TRUE(otherRan);
        });
        EXPECT_FALSE(lendsGuiTurnWhileHandedOver());
    });
    awaitWithEvents(work);
    // The work's thread assigns other, so it may be read only once work has been awaited.
    awaitWithEvents(other);
}

// Stopping is for good, so this one comes last.
TEST(GuiThread, StopCancelsTheOpenDialogAndTheCallerBehindIt) {
    const test::ScopedVariable screen("QT_QPA_PLATFORM", "offscreen");
    const auto application = createApplication();
    std::future<void> second;
    auto first = callFromAnotherThread([&] {
        // Started while the first work holds the turn, this call has to queue behind the dialog.
        // It must end with GuiStopped and never run.
        second = callFromAnotherThread([] { ADD_FAILURE() << "ran inside another's dialog"; });
        // The timer fires inside the dialog's own event loop, so it has to be set before exec()
        // blocks.
        QTimer::singleShot(100ms, stopGuiWork);
        EXPECT_EQ(QDialog().exec(), QDialog::Rejected);
        EXPECT_FALSE(canShowWindows());
    });
    awaitWithEvents(first);
    // A plain get() is enough here: the stop has released the waiting caller, which needs no more
    // events.
    EXPECT_THROW(second.get(), GuiStopped);
}

}  // namespace
}  // namespace platform
