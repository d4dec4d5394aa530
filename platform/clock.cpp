/*
 * Gives the program its time through clock(), which returns the system's clock unless a
 * ManualClock has put itself into the shared pointer `replacement`. The real clock waits by
 * sleeping in steps and looking again; the manual one waits by moving its own times forward.
 * Manual clocks nest and must be destroyed in reverse order, as each restores the one it replaced.
 */
#include "platform/clock.h"

#include <ctime>
#include <fstream>
#include <thread>

#include "platform/descriptor.h"
#include "platform/folders.h"

namespace platform {
namespace {

using namespace std::chrono;

class RealClock final : public Clock {
public:
    Time now() const override { return system_clock::now(); }
    Instant monotonic() const override { return steady_clock::now(); }

    nanoseconds sinceBoot() const override {
        timespec value = {};
        ::clock_gettime(CLOCK_BOOTTIME, &value);
        return seconds(value.tv_sec) + nanoseconds(value.tv_nsec);
    }

    std::error_code set(Time time) override {
        if (relocatedRoot()) {
            return make_error_code(std::errc::operation_not_permitted);
        }
        // Rounds down rather than towards zero, since timespec needs nanoseconds from 0 to
        // 999,999,999. A time 0.3 s before the epoch becomes -1 s and 700,000,000 ns.
        const auto whole = floor<seconds>(time);
        const timespec value{whole.time_since_epoch().count(), nanoseconds(time - whole).count()};
        return clock_settime(CLOCK_REALTIME, &value) == 0 ? std::error_code() : lastError();
    }

    // In short steps, since the time of day may be set meanwhile.
    void waitUntil(Time time) override {
        for (auto left = time - now(); left > Time::duration::zero(); left = time - now()) {
            std::this_thread::sleep_for(std::min<nanoseconds>(left, 100ms));
        }
    }

    // In short steps too, since a sleep does not count the time that the machine is suspended.
    void waitUntilSinceBoot(nanoseconds time) override {
        for (auto left = time - sinceBoot(); left > nanoseconds::zero();
             left = time - sinceBoot()) {
            std::this_thread::sleep_for(std::min<nanoseconds>(left, 100ms));
        }
    }
};

std::atomic<Clock*> replacement = nullptr;

}  // namespace

Clock& clock() {
    static RealClock real;
    Clock* chosen = replacement;
    return chosen ? *chosen : real;
}

const std::string& bootId() {
    // Read once, as the value cannot change while this process runs. If the file cannot be read,
    // the text stays empty.
    static const std::string id = [] {
        std::string text;
        std::getline(std::ifstream("/proc/sys/kernel/random/boot_id"), text);
        return text;
    }();
    return id;
}

ManualClock::ManualClock()
    : now_(clock().now()),
      monotonic_(clock().monotonic()),
      sinceBoot_(clock().sinceBoot()),
      replaced_(replacement.exchange(this)) {}

ManualClock::~ManualClock() {
    replacement = replaced_;
}

std::error_code ManualClock::set(Time time) {
    now_ = time;
    return {};
}

void ManualClock::waitUntil(Time time) {
    // A time already past moves nothing. Otherwise all three times advance by what is left, as
    // they would during a real wait.
    if (const auto left = time - now(); left > Time::duration::zero()) {
        advance(left);
    }
}

void ManualClock::waitUntilSinceBoot(nanoseconds time) {
    if (const auto left = time - sinceBoot(); left > nanoseconds::zero()) {
        advance(left);
    }
}

void ManualClock::advance(nanoseconds step) {
    now_ = now() + step;
    monotonic_ = monotonic() + step;
    sinceBoot_ = sinceBoot() + step;
}

// The monotonic time stays put, because it must never run backwards.
void ManualClock::rewind(nanoseconds step) {
    now_ = now() - step;
    sinceBoot_ = sinceBoot() - step;
}

}  // namespace platform
