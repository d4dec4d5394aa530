#include "agent/core/running_slots.h"

namespace jxmodule {

RunningSlots::Slot RunningSlots::take(const std::string& site) {
    std::unique_lock lock(mutex_);
    SiteWaiters& waiters = waiting_[site];
    ++waiters.count;
    while (taken_ >= count_ || running_.contains(site)) {
        if (!running_.contains(site)) {
            slotFreed_.wait(lock);
            continue;
        }
        if (taken_ < count_) {
            slotFreed_.notify_one();  // A free slot that this waiter cannot use goes on.
        }
        waiters.siteFreed.wait(lock);
    }
    if (--waiters.count == 0) {
        waiting_.erase(site);
    }
    running_.insert(site);
    ++taken_;
    return {*this, site};
}

std::optional<RunningSlots::Slot> RunningSlots::tryTake(const std::string& site) {
    const std::scoped_lock lock(mutex_);
    if (taken_ >= count_ || running_.contains(site) || !waiting_.empty()) {
        return std::nullopt;
    }
    running_.insert(site);
    ++taken_;
    return std::optional<Slot>(std::in_place, *this, site);
}

void RunningSlots::release(const std::string& site) {
    const std::scoped_lock lock(mutex_);
    running_.erase(site);
    --taken_;
    if (const auto waiters = waiting_.find(site); waiters != waiting_.end()) {
        waiters->second.siteFreed.notify_one();
    }
    slotFreed_.notify_one();
}

void RunningSlots::lend() {
    const std::scoped_lock lock(mutex_);
    --taken_;
    slotFreed_.notify_one();
}

// At once, even past the count: the command may hold what those in the slots wait for (a lock of a
// library around a download, say), and none of them would give a slot back. Newcomers wait until
// the count is kept again.
void RunningSlots::takeBack() {
    const std::scoped_lock lock(mutex_);
    ++taken_;
}

}  // namespace jxmodule
