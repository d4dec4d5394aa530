#include "agent/modules/issuance/fair_turns.h"

#include <algorithm>

namespace jxmodule {

FairTurns::Turn FairTurns::take(const std::string& site) {
    wait(site);
    return Turn(*this, site);
}

void FairTurns::wait(const std::string& site) {
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = ++nextTicket_;
    waiting_.push_back({site, ticket});
    if (!busy_) {
        grantNext();
    }
    granted_.wait(lock, [&] { return grantedTicket_ == ticket; });
}

void FairTurns::release() {
    const std::scoped_lock lock(mutex_);
    busy_ = false;
    grantNext();
}

// The first waiter of the site served least recently; one never served comes first.
void FairTurns::grantNext() {
    if (waiting_.empty()) {
        return;
    }
    const auto recency = [&](const Waiter& waiter) {
        const auto served = lastServed_.find(waiter.site);
        return std::pair(served == lastServed_.end() ? 0 : served->second, waiter.ticket);
    };
    const auto next = std::ranges::min_element(waiting_, {}, recency);
    busy_ = true;
    grantedTicket_ = next->ticket;
    lastServed_[next->site] = ++grants_;
    const std::string site = next->site;
    waiting_.erase(next);
    std::erase_if(lastServed_, [&](const auto& entry) {
        return entry.first != site && std::ranges::none_of(waiting_, [&](const Waiter& waiter) {
                   return waiter.site == entry.first;
               });
    });
    granted_.notify_all();
}

}  // namespace jxmodule
