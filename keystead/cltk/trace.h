// The account that validations and directory fetches leave in "zevra_log.txt" in the context's home
// folder, for a person to read. It is always on, and its failures are ignored.
#pragma once

#include <string>

#include "keystead/cltk/context.h"
#include "platform/clock.h"
#include "platform/format.h"

namespace keystead::cltk {

void writeTrace(const CLTK_API_CTX& ctx, std::string_view text);

void writeTrace(const CLTK_API_CTX& ctx, std::initializer_list<std::string_view> texts);

template <class Value, class... Values>
void writeTrace(const CLTK_API_CTX& ctx, const std::string& pattern, const Value& value,
                const Values&... values) {
    writeTrace(ctx, platform::printfFormat(pattern, value, values...));
}

// The line that frames a remark.
inline const std::string kTraceRule(60, '-');

class Stopwatch {
public:
    double seconds() const;

private:
    platform::Clock::Instant start_ = platform::clock().monotonic();
};

}  // namespace keystead::cltk
