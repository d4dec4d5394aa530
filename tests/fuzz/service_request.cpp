// A local program's message on the service's start-request socket, sent as one packet. The only
// target lies where no file is, so no request may ever be answered "OK".
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <thread>

#include "service/start_socket.h"

namespace {

using namespace std::chrono_literals;

/// Named through the folder, as the service names it: the full path may be longer than an
/// address holds.
bool connectTo(const platform::Descriptor& client, const platform::Path& path) {
    const platform::Descriptor folder(open(path.parent_path().c_str(), O_PATH | O_CLOEXEC));
    const std::string name =
        "/proc/self/fd/" + std::to_string(folder.get()) + "/" + path.filename().string();
    sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
    std::strcpy(address.sun_path, name.c_str());
    return folder &&
           connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

platform::Descriptor connectToService() {
    // The worker makes its folder and socket on its own thread.
    for (auto waited = 0ms; waited < 5s; waited += 1ms) {
        platform::Descriptor client(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
        if (connectTo(client, CCommWorker::socketPath())) {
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
    // libFuzzer's alarm for its time limit interrupts a waiting call.
    if (TEMP_FAILURE_RETRY(send(client.get(), data, size, MSG_NOSIGNAL)) !=
        static_cast<ssize_t>(size)) {
        return 0;  // Longer than a packet may be.
    }
    std::array<char, 8> reply{};
    const ssize_t length = TEMP_FAILURE_RETRY(recv(client.get(), reply.data(), reply.size(), 0));
    const bool answered = length > 0;
    // An empty or oversized request gets no answer; any other gets "Fail".
    const bool mayAnswer = size > 0 && size <= CCommWorker::kLargestRequest;
    if (answered != mayAnswer || (answered && std::string_view(reply.data(), length) != "Fail")) {
        __builtin_trap();
    }
    return 0;
}
