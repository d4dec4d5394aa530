/*
 * Times pieces of work in seconds per call and prints each figure as a tab-separated line on
 * standard output. The number of calls doubles until a round is long enough to measure, and the
 * fastest round counts. mediansTakingTurns builds on this with single rounds for two sides in
 * alternating order, and takes each side's median. Exceptions from the work pass through to the
 * caller.
 */
#include "bench/report.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <stdexcept>

namespace bench {
namespace {

constexpr double kShortestRoundSeconds = 0.05;

double timeCalls(const std::function<void()>& work, long calls) {
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i) {
        work();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

double secondsPerCall(const std::function<void()>& work, int rounds) {
    long calls = 1;
    double best = timeCalls(work, calls);
    while (best < kShortestRoundSeconds) {
        // Work of 1 ms goes through 1, 2, 4 and so on to 64 calls, as 32 ms is still too short.
        calls *= 2;
        best = timeCalls(work, calls);
    }
    // Starts at 1 because the last timing above already counts as the first round.
    for (int round = 1; round < rounds; ++round) {
        best = std::min(best, timeCalls(work, calls));
    }
    return best / static_cast<double>(calls);
}

// Takes a copy, so sorting leaves the caller's order alone. For 1, 2, 3 and 4 it gives 2.5.
double median(std::vector<double> figures) {
    if (figures.empty()) {
        throw std::invalid_argument("no figures");
    }
    std::ranges::sort(figures);
    const size_t middle = figures.size() / 2;
    return figures.size() % 2 != 0 ? figures[middle] : (figures[middle - 1] + figures[middle]) / 2;
}

Medians mediansTakingTurns(const std::function<void()>& ours, const std::function<void()>& theirs,
                           int rounds) {
    std::vector<double> our;
    std::vector<double> their;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            our.push_back(secondsPerCall(ours, 1));
            their.push_back(secondsPerCall(theirs, 1));
        } else {
            their.push_back(secondsPerCall(theirs, 1));
            our.push_back(secondsPerCall(ours, 1));
        }
    }
    return {median(our), median(their)};
}

void report(std::string_view figure, double ours, std::string_view peer, double theirs,
            std::string_view unit, Target target) {
    std::cout << figure << '\t' << ours << '\t' << peer << '\t' << theirs << '\t' << unit << '\t'
              << target.relation << '\t' << target.bound << std::endl;
}

std::string counted(size_t number) {
    std::string digits = std::to_string(number);
    // Works from the right, so the places still to come do not shift: 1234567 becomes 1234,567 and
    // then 1,234,567. The signed index lets short numbers skip the loop.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<size_t>(at), ",");
    }
    return digits;
}

void report(std::string_view figure, double ours, std::string_view unit, Target target) {
    report(figure, ours, "", 0, unit, target);
}

}  // namespace bench
