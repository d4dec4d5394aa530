#pragma once

#include <atomic>
#include <chrono>
#include <string>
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

    /// How long the machine has run, suspended time included. It is the same in every process of
    /// one boot (see bootId()) and nobody sets it, so a wait measured on it outlasts any change of
    /// the time of day.
    virtual std::chrono::nanoseconds sinceBoot() const = 0;

    /// The real clock refuses without the privilege, and always while ZEVRA_HOME is set.
    [[nodiscard]] virtual std::error_code set(Time time) = 0;

    /// Returns once now() has reached `time`.
    virtual void waitUntil(Time time) = 0;

    /// Returns once sinceBoot() has reached `time`.
    virtual void waitUntilSinceBoot(std::chrono::nanoseconds time) = 0;
};

/// Names this boot of the machine, so that a time since boot kept in a file is known for one of
/// another boot. Empty where the kernel does not tell.
const std::string& bootId();

/// The clock of this program or library: the real one, unless a ManualClock lives.
Clock& clock();

/// Replaces the clock while it lives. It starts at the present and moves only when told to.
class ManualClock final : public Clock {
public:
    ManualClock();
    ~ManualClock() override;

    Time now() const override { return now_; }
    Instant monotonic() const override { return monotonic_; }
    std::chrono::nanoseconds sinceBoot() const override { return sinceBoot_; }
    /// Sets the time of day alone, as the real clock does.
    std::error_code set(Time time) override;
    /// Both move there at once, so that nothing waits.
    void waitUntil(Time time) override;
    void waitUntilSinceBoot(std::chrono::nanoseconds time) override;
    void advance(std::chrono::nanoseconds step);
    /// Moves the time of day and the time since boot back, as if what happened since had happened
    /// `step` later: what waited until now waits again.
    void rewind(std::chrono::nanoseconds step);

private:
    std::atomic<Time> now_;
    std::atomic<Instant> monotonic_;
    std::atomic<std::chrono::nanoseconds> sinceBoot_;
    Clock* replaced_;
};

}  // namespace platform
