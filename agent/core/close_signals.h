// Turns SIGTERM and SIGINT into a call from the event loop. One may exist at a time.
#pragma once

#include <QSocketNotifier>
#include <functional>

#include "platform/descriptor.h"

namespace agent {

class CloseSignals {
public:
    explicit CloseSignals(std::function<void()> onClose);
    /// Later signals are ignored: the program is ending already.
    ~CloseSignals();

private:
    platform::Descriptor event_;
    QSocketNotifier notifier_;
};

}  // namespace agent
