// Turns at one resource that many threads want, given in rotation to the sites that wait: however
// many commands one site queues, a command of another site waits for at most one of theirs.
// Within a site the turns keep their order.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace jxmodule {

class FairTurns {
public:
    /// Held while its owner uses the resource.
    class [[nodiscard]] Turn {
    public:
        Turn(FairTurns& turns, std::string site) : turns_(turns), site_(std::move(site)) {}
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn() { turns_.release(); }

        /// Lets others have turns until takeBack, which waits for the site's next turn.
        void lend() { turns_.release(); }
        void takeBack() { turns_.wait(site_); }

    private:
        FairTurns& turns_;
        std::string site_;
    };

    /// Waits for the turn of `site`.
    Turn take(const std::string& site);

private:
    void wait(const std::string& site);
    struct Waiter {
        std::string site;
        std::uint64_t ticket;
    };

    void release();
    void grantNext();  // Under the lock.

    std::mutex mutex_;
    std::condition_variable granted_;
    std::list<Waiter> waiting_;  // In the order of arrival.
    std::uint64_t nextTicket_ = 0;
    std::uint64_t grantedTicket_ = 0;
    bool busy_ = false;
    std::uint64_t grants_ = 0;
    std::map<std::string, std::uint64_t> lastServed_;  // Sites that wait, and the last served.
};

}  // namespace jxmodule
