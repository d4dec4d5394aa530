// The base of the command modules. It runs a command at once or queues it for the instance's own
// worker thread, and keeps queued results until the page fetches them. Commands that run at once
// run on a second thread of the instance, one at a time in the order given, so that one that waits
// for a peer or a file holds up only its own site's pages; a few sites' run side by side, and one
// that waits on a peer or the GUI thread leaves its room to others meanwhile. A quick one runs on
// the caller's thread instead when that changes none of this.
//
// A command run at once can overlap a queued one. Whatever a command throws becomes its response.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "agent/core/memory_budget.h"
#include "agent/core/request.h"
#include "agent/core/response.h"

namespace jxmodule {

/// The finished work of one queued command.
struct ModuleResult {
    std::string sid;
    int rid = 0;
    handler::Response response;
    agent::MemoryBudget::Share share{};
};

class Module {
public:
    /// Queued, running and unfetched commands of one instance together; and, apart from them,
    /// requests that wait for the instance to run them at once.
    static constexpr std::size_t kMaxOutstanding = 4096;
    /// The results that one "getResult" hands out, in bytes, unless a single one is larger.
    static constexpr std::size_t kResultBytesPerReply = std::size_t{32} << 20;

    Module() = default;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    /// The owner calls clearProcessThread() first: by now the derived part is gone.
    virtual ~Module();

    /// Creates the module's component, or creates it again.
    virtual bool create() = 0;
    [[nodiscard]] virtual bool isExistCmd(const std::string& cmd) const;
    /// Whether the component exists, after one more try to create it.
    virtual bool isCreated() = 0;
    [[nodiscard]] virtual bool isAsyncCmd(const std::string& cmd) const;
    /// Whether a command at once does so little, in memory and on the request's own data, that
    /// it may run on the caller's thread. It runs there only while the instance has nothing else
    /// running or waiting, so that no other command shares its state, and while its site has a
    /// slot free; else it goes to the instance's thread like any other.
    [[nodiscard]] virtual bool isQuickCmd(const handler::Request& request) const;
    /// Runs the command on the calling thread.
    virtual handler::Response execCmd(const handler::Request& request) = 0;
    virtual handler::Response execCmdAsync(handler::Request request);

    /// Runs a command at once on the calling thread, or queues it.
    handler::Response exec(handler::Request request);
    using Answer = std::function<void(handler::Response)>;
    /// The same, but a command that runs at once runs on the instance's own thread, which calls
    /// `answer` and must not be left holding the last reference to the instance's owner; this
    /// returns without waiting for it. Any other answer, a quick command's too, is given as this
    /// call's last act. A stopped instance drops the answer uncalled. A result carries its share
    /// of the memory budget; one that does not fit becomes the budget's refusal.
    void exec(handler::Request request, Answer answer);

    /// The body of every module's command "getResult": takes the results of the request's sid.
    handler::Response getResult(const handler::Request& request);

    /// Whether a command is queued or running, to run at once or not.
    [[nodiscard]] bool isBusy() const;
    /// Drops the queue for good, without waiting for a running command.
    void stop();
    /// Stops, and waits for a running command.
    void clearProcessThread();

private:
    struct AtOnce {
        handler::Request request;
        Answer answer;
        // Held while it waits, like a queued command's, for what the request's own share does
        // not count.
        agent::MemoryBudget::Share share;
    };

    /// The answer of a request that runs no command at once here; none for one that does.
    std::optional<handler::Response> answerWithoutRunning(handler::Request& request);
    /// Nothing runs or waits. Called with mutex_ held.
    [[nodiscard]] bool isIdle() const;
    bool runQuickly(handler::Request& request, const Answer& answer);
    void processRequests();
    void processAtOnce();
    handler::Response runInSlot(handler::Request& request);
    static handler::Response keepAtOnce(handler::Response response);
    handler::Response runRequest(const handler::Request& request, const char* comErrorPrefix);
    std::vector<ModuleResult> takeResultsBySid(const std::string& sid);

    mutable std::mutex mutex_;  // Guards the six members below. Never held while a command runs.
    struct Queued {
        handler::Request request;
        agent::MemoryBudget::Share share;
    };

    static ModuleResult keep(handler::Request& request, handler::Response response);

    std::deque<Queued> queue_;
    std::vector<ModuleResult> results_;
    bool running_ = false;
    bool stopped_ = false;
    std::deque<AtOnce> atOnce_;
    bool runningAtOnce_ = false;
    std::condition_variable wakeWorker_;
    std::condition_variable wakeAtOnce_;
    std::thread worker_;
    std::thread atOnceWorker_;
};

}  // namespace jxmodule
