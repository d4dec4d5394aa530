#pragma once

#include <atomic>
#include <chrono>
#include <system_error>

namespace platform {

/// The time, behind an interface so that no test waits for minutes or sets the machine's clock.
class Clock {
public:
    using Time = std::chrono::system_clock::time_point;
    using Instant = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;

    virtual Time now() const = 0;

    /// For measuring how long something has lasted; never jumps.
    virtual Instant monotonic() const = 0;

    /// The real clock refuses without the privilege, and always while ZEVRA_HOME is set.
    [[nodiscard]] virtual std::error_code set(Time time) = 0;

    /// Returns once now() has reached `time`.
    virtual void waitUntil(Time time) = 0;
};

/// The clock of this program or library: the real one, unless a ManualClock lives.
Clock& clock();

/// Replaces the clock while it lives. It starts at the present and moves only when told to.
class ManualClock final : public Clock {
public:
    ManualClock();
    ~ManualClock() override;

    Time now() const override { return now_; }
    Instant monotonic() const override { return monotonic_; }
    std::error_code set(Time time) override;
    /// Moves there at once, so that nothing waits.
    void waitUntil(Time time) override;
    void advance(std::chrono::nanoseconds step);

private:
    std::atomic<Time> now_;
    std::atomic<Instant> monotonic_;
    Clock* replaced_;
};

}  // namespace platform
