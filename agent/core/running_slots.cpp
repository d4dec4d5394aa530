#include "agent/core/running_slots.h"

namespace jxmodule {

RunningSlots::Slot RunningSlots::take(const std::string& site) {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return running_.size() < count_ && !running_.contains(site); });
    running_.insert(site);
    return {*this, site};
}

void RunningSlots::release(const std::string& site) {
    {
        const std::scoped_lock lock(mutex_);
        running_.erase(running_.find(site));
    }
    freed_.notify_all();
}

}  // namespace jxmodule
