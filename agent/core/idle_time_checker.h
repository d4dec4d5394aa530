// Tells when no page has had an answer for half an hour. Usable from any thread.
#pragma once

#include <atomic>
#include <chrono>

#include "platform/clock.h"

namespace agent {

class IdleTimeChecker {
public:
    void noteRequest() { requestTime_ = platform::clock().monotonic(); }
    void noteResponse() { responseTime_ = platform::clock().monotonic(); }

    /// An agent that has never answered is not idle: a fresh copy would be no better.
    [[nodiscard]] bool check() const {
        const Time answered = responseTime_;
        return requestTime_.load() != kNever && answered != kNever &&
               platform::clock().monotonic() - answered >= kIdleLimit;
    }

private:
    using Time = platform::Clock::Instant;
    static constexpr Time kNever{};
    static constexpr std::chrono::minutes kIdleLimit{30};

    std::atomic<Time> requestTime_{kNever};
    std::atomic<Time> responseTime_{kNever};
};

}  // namespace agent
