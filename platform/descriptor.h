#pragma once

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <utility>

#include "platform/bytes.h"

namespace platform {

/// Owns a file descriptor. A negative number means none.
class Descriptor {
public:
    explicit Descriptor(int number = -1) : number_(number) {}
    Descriptor(Descriptor&& other) noexcept : number_(other.release()) {}

    Descriptor& operator=(Descriptor other) noexcept {
        std::swap(number_, other.number_);
        return *this;
    }

    ~Descriptor() {
        if (number_ >= 0) {
            ::close(number_);
        }
    }

    explicit operator bool() const { return number_ >= 0; }
    int get() const { return number_; }
    int release() { return std::exchange(number_, -1); }

private:
    int number_;
};

inline std::error_code lastError() {
    return {errno, std::generic_category()};
}

using Deadline = std::chrono::steady_clock::time_point;

inline Deadline deadlineIn(std::chrono::milliseconds time) {
    return std::chrono::steady_clock::now() + time;
}

/// Waits for poll()'s `events`; std::errc::timed_out once the deadline has passed.
[[nodiscard]] std::error_code waitUntilReady(const Descriptor& descriptor, short events,
                                             Deadline deadline);

[[nodiscard]] std::error_code writeAll(const Descriptor& descriptor, ByteView bytes);

}  // namespace platform
