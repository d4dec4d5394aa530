// The time at which a validation is made, and whether a list is current at it.
#pragma once

#include <optional>
#include <string>

#include "keystead/cltk/api_call.h"
#include "keystead/kit/text.h"
#include "platform/clock.h"

namespace keystead::cltk {

inline int64_t secondsNow() {
    return std::chrono::system_clock::to_time_t(platform::clock().now());
}

inline int64_t validationTime(const CLTK_API_CTX& ctx) {
    return ctx.nValidationTime != 0 ? ctx.nValidationTime : secondsNow();
}

inline std::string timeText(int64_t seconds) {
    return kit::localTimeText(seconds, "%Y-%m-%d %H:%M:%S");
}

// Throws ApiError with one of the two codes.
inline void requireCurrent(const CLTK_API_CTX& ctx, int64_t thisUpdate,
                           std::optional<int64_t> nextUpdate, int notYetValid, int expired) {
    const int64_t time = validationTime(ctx);
    if (thisUpdate > time) {
        throw ApiError::filled(notYetValid, timeText(thisUpdate), timeText(time));
    }
    if (nextUpdate && *nextUpdate < time) {
        throw ApiError::filled(expired, timeText(time), timeText(*nextUpdate));
    }
}

}  // namespace keystead::cltk
