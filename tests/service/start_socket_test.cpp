#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <array>
#include <chrono>
#include <cstring>
#include <thread>

#include "service/start_socket.h"

namespace {

using namespace std::chrono_literals;

/// Asks through the folder, as a local program does, and returns the answer; empty when the
/// socket could not be reached within five seconds.
std::string ask(const std::string& request) {
    const platform::Path path = CCommWorker::socketPath();
    for (auto waited = 0ms; waited < 5s; waited += 10ms) {
        const platform::Descriptor folder(open(path.parent_path().c_str(), O_PATH | O_CLOEXEC));
        const platform::Descriptor client(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
        const std::string name =
            "/proc/self/fd/" + std::to_string(folder.get()) + "/" + path.filename().string();
        sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
        std::strcpy(address.sun_path, name.c_str());
        if (folder && connect(client.get(), reinterpret_cast<const sockaddr*>(&address),
                              sizeof address) == 0) {
            send(client.get(), request.data(), request.size(), MSG_NOSIGNAL);
            std::array<char, 8> reply{};
            const ssize_t length = recv(client.get(), reply.data(), reply.size(), 0);
            return length > 0 ? std::string(reply.data(), length) : "";
        }
        std::this_thread::sleep_for(10ms);
    }
    return "";
}

// A desktop's umask lets the group write; the folder that the service makes is closed to others
// all the same, and it serves from it.
TEST(StartSocket, ServesUnderAUmaskThatLetsTheGroupWrite) {
    for (const mode_t mask : {022, 002, 0}) {
        const mode_t previous = umask(mask);
        {
            const CCommWorker worker(
                std::vector<ExecTarget>{{.name = "jxQM", .path = "/nonexistent/jxQM"}});
            EXPECT_EQ(ask("name=jxQM"), "Fail") << "umask " << mask;
            struct stat status = {};
            ASSERT_EQ(stat(CCommWorker::socketPath().parent_path().c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0755U) << "umask " << mask;
        }
        umask(previous);
        std::filesystem::remove_all(CCommWorker::socketPath().parent_path());
    }
}

}  // namespace
