#include "platform/descriptor.h"

#include <poll.h>

#include <algorithm>
#include <climits>

namespace platform {

std::error_code waitUntilReady(const Descriptor& descriptor, short events, Deadline deadline) {
    using namespace std::chrono;
    for (auto now = steady_clock::now(); now < deadline; now = steady_clock::now()) {
        const int64_t left = ceil<milliseconds>(deadline - now).count();
        pollfd request{descriptor.get(), events, 0};
        const int ready = poll(&request, 1, static_cast<int>(std::min<int64_t>(left, INT_MAX)));
        if (ready > 0) {
            return {};
        }
        if (ready < 0 && errno != EINTR) {
            return lastError();
        }
    }
    return make_error_code(std::errc::timed_out);
}

std::error_code writeAll(const Descriptor& descriptor, ByteView bytes) {
    while (!bytes.empty()) {
        const ssize_t written =
            TEMP_FAILURE_RETRY(write(descriptor.get(), bytes.data(), bytes.size()));
        if (written < 0) {
            return lastError();
        }
        bytes = bytes.subspan(written);
    }
    return {};
}

}  // namespace platform
