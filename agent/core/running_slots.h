// Room for running commands at once: a few at a time in the process, and one of each site. A site
// whose command waits on a peer or a file holds up only its own pages, and the memory that
// commands build side by side stays bounded by the few that run. A command that waits outside (on
// a peer, or on the GUI thread and its dialogs) lends its slot meanwhile, though not its site's.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace jxmodule {

class RunningSlots {
public:
    /// Held while its command runs.
    class [[nodiscard]] Slot {
    public:
        Slot(RunningSlots& slots, std::string site) : slots_(slots), site_(std::move(site)) {}
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        ~Slot() { slots_.release(site_); }

    private:
        RunningSlots& slots_;
        std::string site_;
    };

    explicit RunningSlots(std::size_t count) : count_(count) {}

    /// Waits until a slot is free and no other command of `site` runs.
    Slot take(const std::string& site);
    /// The same without waiting: none when it would wait, or another waits already.
    std::optional<Slot> tryTake(const std::string& site);

    /// Lends a taken slot to others; takeBack() has it again without waiting, so that the slots
    /// may be more than their count until enough commands end.
    void lend();
    void takeBack();

private:
    void release(const std::string& site);

    // Waiters sleep where their turn will come from, so that a release wakes one thread, not all.
    struct SiteWaiters {
        std::condition_variable siteFreed;
        std::size_t count = 0;
    };

    const std::size_t count_;
    std::size_t taken_ = 0;  // The slots of running_ that are not lent.
    std::mutex mutex_;
    std::condition_variable slotFreed_;
    std::set<std::string> running_;
    std::map<std::string, SiteWaiters> waiting_;
};

}  // namespace jxmodule
