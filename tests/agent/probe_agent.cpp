// The agent with the module "Probe" and a clock that stands still. Each byte on standard input
// moves the clock by that many minutes.

#include <unistd.h>

#include <QDialog>
#include <QTimer>
#include <algorithm>
#include <iostream>
#include <thread>

#include "agent/core/server_app.h"
#include "common/json.h"
#include "platform/clock.h"
#include "platform/gui_thread.h"
#include "tests/agent/probe_module.h"

namespace {

using handler::makeSuccessResponse;
using handler::Request;
using handler::Response;

Response monotonicNanoseconds(const Request&) {
    return makeSuccessResponse(std::chrono::steady_clock::now().time_since_epoch().count());
}

Response clockMinutes(const Request&) {
    const auto time = platform::clock().monotonic().time_since_epoch();
    return makeSuccessResponse(std::chrono::floor<std::chrono::minutes>(time).count());
}

Response ask(const Request&) {
    bool shown = false;
    platform::runOnGuiThread([&] {
        shown = platform::canShowWindows();
        if (shown) {
            QTimer::singleShot(0, [] { std::cout << "asking" << std::endl; });
            QDialog().exec();
            std::cout << "answered" << std::endl;
        }
    });
    return makeSuccessResponse(shown);
}

// A text of the given size, as a large result costs no large request.
Response bytes(const Request& request) {
    const auto size = Util::Json::GetInt(request.getParam(), "size");
    return makeSuccessResponse(std::string(static_cast<std::size_t>(std::max(size, 0)), 'x'));
}

// Works for the given number of milliseconds, as a command that waits on a peer would.
Response work(const Request& request) {
    const auto milliseconds = Util::Json::GetInt(request.getParam(), "milliseconds");
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(milliseconds, 0)));
    return makeSuccessResponse(milliseconds);
}

Response hang(const Request&) {
    std::cout << "hanging" << std::endl;
    while (true) {
        pause();
    }
}

struct ProcessProbe : test::ProbeModule {
    ProcessProbe() {
        commands["pid"] = [](const Request&) { return makeSuccessResponse(getpid()); };
        commands["minutes"] = clockMinutes;
        commands["queuedTime"] = monotonicNanoseconds;
        commands["queuedAsk"] = ask;
        commands["hang"] = commands["queuedHang"] = hang;
        commands["work"] = work;
        commands["bytes"] = commands["queuedBytes"] = bytes;
    }
};

}  // namespace

int main(int argc, char** argv) {
    static platform::ManualClock clock;
    std::thread([] {
        for (unsigned char minutes = 0; read(STDIN_FILENO, &minutes, 1) == 1;) {
            clock.advance(std::chrono::minutes(minutes));
        }
    }).detach();

    agent::CJXQMServerApp app({jxmodule::moduleClass<ProcessProbe>("Probe")},
                              std::chrono::milliseconds(50));
    return app.run({argv, argv + argc});
}
