// Marks a trace point: a place to stop a debugger, with the values that matter there. It formats
// nothing and writes nothing.
#pragma once

#include <string_view>

class TraceLog {
public:
    explicit TraceLog(std::string_view /*tag*/) {}

    template <typename Value>
    const TraceLog& operator<<(const Value& /*value*/) const {
        return *this;
    }
};
