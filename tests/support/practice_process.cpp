/*
 * Starts a Python module as a child process and exchanges lines with it over a socket pair. The
 * constructor keeps one end, and start() makes the other the child's standard input and output.
 * The destructor shuts the channel, which the child sees as the end of its input, and then waits,
 * so a module that does not stop at that point would block it.
 */
#include "tests/support/practice_process.h"

#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

#include "tests/support/locations.h"

namespace test {
namespace {

/// The channel becomes the standard input and output.
pid_t start(const std::string& module, const std::filesystem::path& folder,
            const std::vector<std::string>& options, int channel) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 lose the close-on-exec flag, so they survive in the child while the
    // original descriptor closes.
    posix_spawn_file_actions_adddup2(&actions, channel, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, channel, STDOUT_FILENO);
    // Python's -m looks for the module from the working folder.
    posix_spawn_file_actions_addchdir_np(&actions, sourceDir().c_str());
    // These pointers borrow from the parameters, which outlive the spawn.
    std::vector<const char*> arguments = {PYTHON, "-B", "-m", module.c_str(), folder.c_str()};
    for (const auto& option : options) {
        arguments.push_back(option.c_str());
    }
    arguments.push_back(nullptr);
    pid_t process = -1;
    const int failure = posix_spawn(&process, PYTHON, &actions, nullptr,
                                    const_cast<char**>(arguments.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failure == 0 ? process : -1;
}

}  // namespace

PracticeProcess::PracticeProcess(const std::string& module, const std::filesystem::path& folder,
                                 const std::vector<std::string>& options)
    : module_(module) {
    std::array<int, 2> ends{};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
        throw std::runtime_error("no channel to " + module);
    }
    channel_ = ends[0];
    process_ = start(module, folder, options, ends[1]);
    // With this copy left open, read() would never report the child's end. After a failed start it
    // makes the first readLine() throw.
    close(ends[1]);
}

PracticeProcess::~PracticeProcess() {
    shutdown(channel_, SHUT_RDWR);  // Forked children of the test may hold the descriptor too.
    close(channel_);
    // waitpid(-1) would wait for any child of the test.
    if (process_ > 0) {
        waitpid(process_, nullptr, 0);
    }
}

void PracticeProcess::writeLine(const std::string& line) {
    const std::string message = line + "\n";
    // MSG_NOSIGNAL turns a closed channel into an error instead of a fatal SIGPIPE.
    if (send(channel_, message.data(), message.size(), MSG_NOSIGNAL) != std::ssize(message)) {
        throw std::runtime_error(module_ + " has ended");
    }
}

std::string PracticeProcess::readLine() {
    // Each request has one line for an answer, so nothing follows the line's end.
    std::string line;
    std::array<char, 4096> buffer{};
    // A stream may split an answer: "ab" and then "c\n" still give "abc".
    while (!line.ends_with('\n')) {
        const ssize_t count = read(channel_, buffer.data(), buffer.size());
        if (count > 0) {
            // An interrupted read is tried again; the end of the stream or another error is not.
            line.append(buffer.data(), static_cast<size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            throw std::runtime_error(module_ + " has ended");
        }
    }
    line.pop_back();
    return line;
}

}  // namespace test
