// A page's bytes, from the request target to the reply. The input is the target, a line feed and
// the body. The body also runs as a deciphered request: no fuzzer could open the channel for it.

#include "agent/core/web_server.h"
#include "common/base64.h"
#include "tests/agent/probe_module.h"

namespace {

struct Endpoint {
    jxmodule::ModuleStore modules{{jxmodule::moduleClass<test::ProbeModule>("Probe")}};
    sc::SCStore channels;
    handler::RequestHandler dispatcher{modules, channels};
    agent::IdleTimeChecker idleClock;
    agent::WebServer server{dispatcher, idleClock};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Endpoint endpoint;
    const std::string_view input = platform::asText({data, size});
    const std::string_view target = input.substr(0, input.find('\n'));
    const std::string_view body = input.substr(std::min(target.size() + 1, input.size()));

    const agent::HttpReply reply =
        endpoint.server.processRequest({"POST", std::string(target), {}, std::string(body)});
    for (const auto& [name, value] : reply.headers) {
        if (value.find_first_of("\r\n") != std::string::npos) {
            __builtin_trap();
        }
    }

    static_cast<void>(test::ProbeModule().exec({body, "", ""}).toString());
    Util::Base64::Decode(body);
    return 0;
}
