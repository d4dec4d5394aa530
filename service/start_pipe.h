// The start-request socket: a local program names a target ("name=jxQM", in query form) and the
// service starts it in the user's session after the same checks as the keeper loop, answering "OK"
// or "Fail". One request per connection, one connection at a time. Any local user may ask; a
// request selects a target by its name and can never name a path to start.
#pragma once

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

    /// True when the target was started.
    bool requestProcess(const std::string& request) const;

private:
    void Run();
    void serve(const platform::Descriptor& client) const;

    std::vector<ExecTarget> targets_;
    platform::Descriptor stopEvent_;
    std::jthread thread_;
};
