// Marks a trace point: a place to stop a debugger, with the values that matter there. It formats
// nothing and writes nothing; a tag given in pieces is never joined.
#pragma once

#include <string_view>
#include <type_traits>

class TraceLog {
public:
    template <typename... Pieces>
        requires(std::is_convertible_v<const Pieces&, std::string_view> && ...)
    explicit TraceLog(const Pieces&... /*tag*/) {}

    template <typename Value>
    const TraceLog& operator<<(const Value& /*value*/) const {
        return *this;
    }
};
