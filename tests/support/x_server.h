// A virtual X server for the tests that need a real display, with a window manager if asked.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace test {

/// Xvfb on a display number of its own, and openbox on it if asked. The constructor returns once
/// the server takes clients and, with a window manager, once that manager has mapped a window of
/// its own: openbox names itself on the root window before it handles a client's windows, and a
/// window mapped in between is never shown. Every wait is bounded; one that runs out throws,
/// saying what did not happen. Both programs end with the object.
class XServer {
public:
    explicit XServer(bool managed, const std::string& screen = "1280x1024x24");
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    /// Such as ":3".
    const std::string& display() const { return display_; }

private:
    void start(bool managed, const std::string& screen);
    /// The display's number once the server takes clients, or nothing when it ended before.
    std::string startXvfb(const std::string& screen,
                          std::chrono::steady_clock::time_point deadline);
    void startWindowManager();
    void end(pid_t& pid);

    pid_t xvfb_ = -1;
    pid_t windowManager_ = -1;
    std::string display_;
};

}  // namespace test
