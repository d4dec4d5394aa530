#pragma once

#include <QEventLoop>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/components/xmltoolkit/subscriber.h"
#include "tests/support/screen_user.h"

namespace bench {

inline void require(bool condition, const char* message) {
    if (!condition) {
        throw std::runtime_error(message);
    }
}

/// Runs `sign` on an operation's thread while this thread, the GUI thread, serves the dialogs, as
/// the agent runs a command that may ask the user; gives its answer and the moment it returned.
template <typename Sign>
auto onOperationThread(Sign sign) {
    std::optional<decltype(sign())> answer;
    std::chrono::steady_clock::time_point returned;
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread operation([&] {
        try {
            answer.emplace(sign());
        } catch (...) {
            failure = std::current_exception();
        }
        returned = std::chrono::steady_clock::now();
        const auto quit = [&loop] { loop.quit(); };
        QMetaObject::invokeMethod(&loop, quit, Qt::QueuedConnection);
    });
    loop.exec();
    operation.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return std::pair(std::move(*answer), returned);
}

/// The seconds of each of `rounds` rounds of `sign`, each timed from the user's OK in the
/// certificate dialog to its return; `questions` counts the dialogs of the last round, and `check`
/// sees each round's answer. The OK is the button's release: a user presses it well before, so the
/// press and its repainting are no part of the wait.
template <typename Sign, typename Check>
std::vector<double> secondsFromOk(test::ScreenUser& user, int rounds, int& questions, Sign sign,
                                  Check check) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> seconds;
    for (int round = 0; round < rounds; ++round) {
        Clock::time_point start;
        questions = 0;
        user.in("104", [&](test::Screen screen) {
            ++questions;
            screen.type("1006", test::kInvoicerPassword);
            auto& ok = screen.control("1");
            QTest::mousePress(&ok, Qt::LeftButton);
            start = Clock::now();
            QTest::mouseRelease(&ok, Qt::LeftButton);
        });
        const auto [response, returned] = onOperationThread(sign);
        seconds.push_back(std::chrono::duration<double>(returned - start).count());
        check(response);
    }
    return seconds;
}

/// Three rounds of secondsFromOk; `seconds` keeps the fastest.
template <typename Sign, typename Check>
void timeFromOk(test::ScreenUser& user, double& seconds, int& questions, Sign sign, Check check) {
    const std::vector<double> rounds = secondsFromOk(user, 3, questions, sign, check);
    seconds = std::min(seconds, *std::ranges::min_element(rounds));
}

}  // namespace bench
