// A local program's message on the service's start-request socket, sent as one packet. The only
// target lies where no file is, so no request may ever be answered "OK".
#include <sys/socket.h>
#include <sys/un.h>

#include <array>
#include <chrono>
#include <cstring>
#include <thread>

#include "service/start_pipe.h"

namespace {

using namespace std::chrono_literals;

platform::Descriptor connectToService() {
    const std::string path = CCommWorker::socketPath().string();
    sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
    if (path.size() >= sizeof address.sun_path) {
        __builtin_trap();
    }
    std::strcpy(address.sun_path, path.c_str());
    // The worker makes its socket on its own thread.
    for (auto waited = 0ms; waited < 5s; waited += 1ms) {
        platform::Descriptor client(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
        if (connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
            0) {
            return client;
        }
        std::this_thread::sleep_for(1ms);
    }
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const CCommWorker worker(
        std::vector<ExecTarget>{{.name = "jxQM", .path = "/nonexistent/jxQM"}});
    const platform::Descriptor client = connectToService();
    if (send(client.get(), data, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) {
        return 0;  // Longer than a packet may be.
    }
    std::array<char, 8> reply{};
    const ssize_t length = recv(client.get(), reply.data(), reply.size(), 0);
    const bool answered = length > 0;
    // An empty or oversized request gets no answer; any other gets "Fail".
    const bool mayAnswer = size > 0 && size <= CCommWorker::kLargestRequest;
    if (answered != mayAnswer || (answered && std::string_view(reply.data(), length) != "Fail")) {
        __builtin_trap();
    }
    return 0;
}
