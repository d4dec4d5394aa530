// The dispatcher: checks a request, deciphers its parameters, runs it on the page's module instance
// and enciphers a successful result. Every failure becomes a response. It runs on one thread; a
// command that runs at once runs on its module instance's own thread meanwhile.
#pragma once

#include <functional>

#include "agent/core/module_store.h"
#include "agent/core/request.h"
#include "agent/core/response.h"
#include "agent/core/secure_channel.h"

namespace handler {

inline constexpr const char* kAgentVersion = "1,0,1,5";
/// Far above the 32 characters of the page script's; a longer one is malformed (code 3).
inline constexpr std::size_t kMaxSidLength = 256;

class RequestHandler {
public:
    /// The stores must outlive the dispatcher.
    RequestHandler(jxmodule::ModuleStore& modules, sc::SCStore& channels)
        : modules_(modules), channels_(channels) {}

    using Answer = std::function<void(Response)>;
    /// Brings work back to the dispatcher's thread, from any thread.
    using Resume = std::function<void(std::function<void()>)>;

    /// A module call or the version query. `answer` is called on this thread: before exec()
    /// returns, or through `resume` once a command that runs at once has finished.
    void exec(Request request, const Resume& resume, Answer answer);
    /// The same, waiting for the command on the calling thread.
    Response exec(Request request);
    /// A request to the path "/sc".
    Response exec_sc(const Request& request);

private:
    void callModule(Request request, const Resume& resume, Answer answer);

    jxmodule::ModuleStore& modules_;
    sc::SCStore& channels_;
};

}  // namespace handler
