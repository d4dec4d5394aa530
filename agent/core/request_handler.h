// The dispatcher: checks a request, deciphers its parameters, runs it on the page's module instance
// and enciphers a successful result. Every failure becomes a response. It runs on one thread.
#pragma once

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

    /// A module call or the version query.
    Response exec(Request request);
    /// A request to the path "/sc".
    Response exec_sc(const Request& request);

private:
    Response callModule(Request request);

    jxmodule::ModuleStore& modules_;
    sc::SCStore& channels_;
};

}  // namespace handler
