/*
 * The signal handler only adds to an eventfd, whose notifier then runs the callback from the event
 * loop, free of a signal handler's limits. Handler and object share the descriptor through one
 * global, set before the handler is installed.
 */
#include "agent/core/close_signals.h"

#include <sys/eventfd.h>

#include <atomic>
#include <csignal>

namespace agent {
namespace {

std::atomic<int> signalledEvent = -1;

void onSignal(int /*number*/) {
    // The interrupted code may be about to read errno.
    const int savedError = errno;
    eventfd_write(signalledEvent, 1);
    errno = savedError;
}

void handleWith(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

platform::Descriptor makeEvent() {
    platform::Descriptor event(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!event) {
        throw std::system_error(platform::lastError(), "eventfd");
    }
    return event;
}

}  // namespace

CloseSignals::CloseSignals(std::function<void()> onClose)
    : event_(makeEvent()), notifier_(event_.get(), QSocketNotifier::Read) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, [this, call = std::move(onClose)] {
        // Reading resets the counter, so signals that pile up make one call.
        eventfd_t count = 0;
        eventfd_read(event_.get(), &count);
        call();
    });
    signalledEvent = event_.get();
    handleWith(onSignal);
}

CloseSignals::~CloseSignals() {
    // Runs before event_ closes, so later signals do not write to its number.
    handleWith(SIG_IGN);
}

}  // namespace agent
