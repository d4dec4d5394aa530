// The start-request socket: a local program names a target ("name=jxQM", in query form) and the
// service starts it in the user's session after the same checks as the keeper loop, answering "OK"
// or "Fail". One request per connection; connections are read side by side, each for a short
// time. Any local user may ask; a request selects a target by its name and can never name a path
// to start, and it starts nothing while the user's copy runs, nor more than once a second.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/descriptor.h"
#include "platform/folders.h"
#include "service/targets.h"

class CCommWorker {
public:
    static constexpr size_t kLargestRequest = 2048;

    /// A SOCK_SEQPACKET socket, mode 0666, in a folder that only root may write to.
    static platform::Path socketPath();

    explicit CCommWorker(std::vector<ExecTarget> targets);
    /// Stops the thread and waits for it; the socket goes with it.
    ~CCommWorker();

    /// True when the target was started, or runs already for the active user.
    bool requestProcess(const std::string& request);

private:
    struct Waiting {
        platform::Descriptor client;
        std::chrono::steady_clock::time_point deadline;
    };
    struct LastStart {
        std::optional<std::chrono::steady_clock::time_point> made;
        bool started = false;
    };

    void Run();
    void serveClients(const platform::Descriptor& socket);
    void serve(const platform::Descriptor& client);
    bool startOnce(const ExecTarget& target);

    std::vector<ExecTarget> targets_;
    std::map<uid_t, LastStart> lastStarts_;
    platform::Descriptor stopEvent_;
    std::jthread thread_;
};
