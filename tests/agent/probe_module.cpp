#include "tests/agent/probe_module.h"

#include "common/json.h"
#include "common/strings.h"
#include "platform/component.h"

namespace test {

using handler::makeSuccessResponse;
using handler::Request;
using handler::Response;

ProbeModule::ProbeModule() {
    const std::map<std::string, Command> eitherWay = {
        {"Echo", [](const Request& request) { return makeSuccessResponse(request.getParam()); }},
        {"Refuse", [](const Request&) { return handler::makeErrorResponse("refused", 3); }},
        {"ComError", [](const Request&) -> Response { throw platform::ComError(-2147467259); }},
        {"Exception", [](const Request&) -> Response { throw std::runtime_error("thrown"); }},
    };
    for (const auto& [name, command] : eitherWay) {
        commands[Util::String::ToLower(name.substr(0, 1)) + name.substr(1)] = command;
        commands["queued" + name] = command;
        commands["quick" + name] = command;
    }
    commands["getResult"] = [this](const Request& request) { return getResult(request); };
    commands["count"] = [this](const Request&) { return makeSuccessResponse(++count_); };
    commands["hex"] = [](const Request& request) {
        return makeSuccessResponse(
            Util::String::ToHex(Util::Json::GetString(request.getParam(), "text")));
    };
}

Response ProbeModule::execCmd(const Request& request) {
    return commands.at(request.getCmd())(request);
}

}  // namespace test
