#include "agent/modules/issuance/fair_turns.h"

#include <gmock/gmock.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using jxmodule::FairTurns;

// The order in which turns were had.
class Log {
public:
    void add(const std::string& entry) {
        const std::lock_guard lock(mutex_);
        entries_.push_back(entry);
    }
    std::vector<std::string> entries() {
        const std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> entries_;
};

bool stillWaiting(const std::future<void>& done) {
    return done.wait_for(50ms) == std::future_status::timeout;
}

TEST(FairTurns, ALentTurnServesThoseWaitingAndIsTakenBackOnlyOnceTheirsHaveEnded) {
    FairTurns turns;
    Log log;
    auto turn = turns.take("a");
    std::promise<void> othersMayEnd;
    const std::shared_future<void> mayEnd = othersMayEnd.get_future().share();
    std::vector<std::future<void>> others;
    for (const char* site : {"b", "c"}) {
        others.push_back(std::async(std::launch::async, [&, site] {
            const auto theirs = turns.take(site);
            log.add(site);
            mayEnd.wait();
        }));
    }
    std::this_thread::sleep_for(50ms);
    EXPECT_THAT(log.entries(), testing::IsEmpty());

    turn.lend();
    auto back = std::async(std::launch::async, [&] {
        turn.takeBack();
        log.add("a");
    });
    EXPECT_TRUE(stillWaiting(back));
    EXPECT_EQ(log.entries().size(), 1U);  // One of them has the turn, and the other waits.

    othersMayEnd.set_value();
    back.get();
    for (auto& other : others) {
        other.get();
    }
    // The lender waited behind those that were waiting when it lent, and none ran beside another.
    EXPECT_THAT(log.entries(), testing::UnorderedElementsAre("b", "c", "a"));
    EXPECT_EQ(log.entries().back(), "a");

    // Its turn is its own again: another site waits for it.
    auto late = std::async(std::launch::async, [&] { const auto theirs = turns.take("d"); });
    EXPECT_TRUE(stillWaiting(late));
    turn.lend();
    late.get();
    turn.takeBack();
}

TEST(FairTurns, ALenderThatNobodyWaitsForGetsItsTurnBackAtOnceAndStillReleasesItOnce) {
    FairTurns turns;
    {
        auto turn = turns.take("a");
        turn.lend();
        turn.takeBack();
        turn.lend();
        turn.takeBack();
    }
    // Released once: exactly one of two takers holds it at a time.
    std::future<void> second;
    {
        const auto first = turns.take("b");
        second = std::async(std::launch::async, [&] { const auto theirs = turns.take("c"); });
        EXPECT_TRUE(stillWaiting(second));
    }
    second.get();
}

}  // namespace
