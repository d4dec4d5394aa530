#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

/// The middle one of some figures, or the mean of the middle two.
double median(std::vector<double> figures);

struct Medians {
    double ours;
    double theirs;
};

/// Seconds for one call of each, as secondsPerCall() measures one round, over `rounds` turns in
/// which the two run one after the other, each first in every other turn, so that both meet the
/// same load on the machine and the same state of its caches; the medians.
Medians mediansTakingTurns(const std::function<void()>& ours, const std::function<void()>& theirs,
                           int rounds = 11);

/// A figure whose target bounds `ours / theirs`.
void report(std::string_view figure, double ours, std::string_view peer, double theirs,
            std::string_view unit, Target target);

/// A count with commas between thousands, as the figures name it: "10,000".
std::string counted(size_t number);

/// A figure without a peer, whose target bounds the value itself.
void report(std::string_view figure, double ours, std::string_view unit, Target target);

}  // namespace bench
