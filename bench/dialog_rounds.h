#pragma once

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "tests/components/xmltoolkit/subscriber.h"
#include "tests/support/screen_user.h"

namespace bench {

inline void require(bool condition, const char* message) {
    if (!condition) {
        throw std::runtime_error(message);
    }
}

/// Three rounds of `sign`, each timed from the user's OK in the certificate dialog to its return;
/// `seconds` keeps the fastest, `questions` counts the dialogs of the last round, and `check` sees
/// each round's answer.
template <typename Sign, typename Check>
void timeFromOk(test::ScreenUser& user, double& seconds, int& questions, Sign sign, Check check) {
    using Clock = std::chrono::steady_clock;
    for (int round = 0; round < 3; ++round) {
        Clock::time_point start;
        questions = 0;
        user.in("104", [&](test::Screen screen) {
            ++questions;
            screen.type("1006", test::kInvoicerPassword);
            start = Clock::now();
            screen.ok();
        });
        const auto response = sign();
        seconds = std::min(seconds, std::chrono::duration<double>(Clock::now() - start).count());
        check(response);
    }
}

}  // namespace bench
