#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Timing for the benchmarks, and the lines that tools/bench.py turns into its table.
namespace bench {

struct Target {
    std::string_view relation;
    double bound;
};

constexpr Target atMost(double bound) {
    return {"<=", bound};
}

constexpr Target atLeast(double bound) {
    return {">=", bound};
}

/// Seconds for one call of `work`, from the fastest of several rounds: other load on the machine
/// only ever adds time. Short work is repeated until a round is long enough to measure.
double secondsPerCall(const std::function<void()>& work, int rounds = 5);

/// A figure whose target bounds `ours / theirs`.
void report(std::string_view figure, double ours, std::string_view peer, double theirs,
            std::string_view unit, Target target);

/// A count with commas between thousands, as the figures name it: "10,000".
std::string counted(size_t number);

/// A figure without a peer, whose target bounds the value itself.
void report(std::string_view figure, double ours, std::string_view unit, Target target);

}  // namespace bench
