#include "platform/process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>

#include <array>
#include <csignal>

#include "platform/files.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

constexpr size_t kLargestOutput = 64 << 20;

struct Pipe {
    Pipe() {
        std::array<int, 2> ends{-1, -1};
        if (pipe2(ends.data(), O_CLOEXEC) != 0) {
            error = lastError();
        }
        reader = Descriptor(ends[0]);
        writer = Descriptor(ends[1]);
    }

    Descriptor reader;
    Descriptor writer;
    std::error_code error;
};

std::vector<char*> pointersTo(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (const std::string& text : texts) {
        pointers.push_back(const_cast<char*>(text.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// From fork() to exec() a child of a threaded process must not allocate or lock.

bool become(const Credentials& who) {
    return setgroups(who.supplementaryGroups.size(), who.supplementaryGroups.data()) == 0 &&
           setgid(who.group) == 0 && setuid(who.user) == 0;
}

void resetSignals() {
    for (int number = 1; number < NSIG; ++number) {
        signal(number, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

/// Forks again and lets the middle process end, so that init adopts the program.
bool detach() {
    const pid_t grandchild = setsid() < 0 ? -1 : fork();
    if (grandchild > 0) {
        _exit(0);
    }
    return grandchild == 0;
}

bool redirectStreams(int output, bool withoutOutput) {
    const int nothing = open("/dev/null", O_RDWR);
    if (withoutOutput && output < 0) {
        output = nothing;
    }
    return nothing >= 0 && dup2(nothing, STDIN_FILENO) >= 0 &&
           (output < 0 || (dup2(output, STDOUT_FILENO) >= 0 && dup2(output, STDERR_FILENO) >= 0));
}

int waitForExit(pid_t child) {
    int status = 0;
    if (TEMP_FAILURE_RETRY(waitpid(child, &status, 0)) != child) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// Without an `output` descriptor the program is detached. A `child` above 0 must be waited for.
std::error_code spawn(const Launch& launch, int output, pid_t& child) {
    if (launch.arguments.empty()) {
        return make_error_code(std::errc::invalid_argument);
    }
    const auto arguments = pointersTo(launch.arguments);
    const auto variables =
        launch.environment ? pointersTo(*launch.environment) : std::vector<char*>();
    // A successful exec closes this pipe; a failure sends its error number through it.
    Pipe failure;
    if (failure.error || (child = fork()) < 0) {
        return failure.error ? failure.error : lastError();
    }
    if (child == 0) {
        resetSignals();
        if ((output >= 0 || detach()) && redirectStreams(output, launch.withoutOutput) &&
            (!launch.credentials || become(*launch.credentials)) &&
            (launch.workingFolder.empty() || chdir(launch.workingFolder.c_str()) == 0)) {
            close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
            execvpe(arguments[0], arguments.data(),
                    launch.environment ? variables.data() : environ);
        }
        const int number = errno;
        _exit(write(failure.writer.get(), &number, sizeof number) < 0 ? 126 : 127);
    }
    failure.writer = Descriptor();
    int number = 0;
    TEMP_FAILURE_RETRY(read(failure.reader.get(), &number, sizeof number));
    return {number, std::generic_category()};
}

/// Reads until the child has ended and left nothing unread. The end of the pipe alone would not do:
/// the child may close it early, or pass it on to a process that stays.
std::error_code collectOutput(pid_t child, Descriptor pipe, Deadline deadline, std::string& out) {
    std::array<char, 16384> buffer;
    while (std::chrono::steady_clock::now() < deadline) {
        const bool ended = !isProcessRunning(child);
        if (waitUntilReady(pipe, POLLIN, deadlineIn(5ms))) {
            if (ended) {
                return {};
            }
        } else if (const ssize_t count = read(pipe.get(), buffer.data(), buffer.size());
                   count == 0) {
            pipe = Descriptor();
        } else if (count > 0 && out.size() < kLargestOutput) {
            out.append(buffer.data(), count);
        }
    }
    return make_error_code(std::errc::timed_out);
}

}  // namespace

std::error_code startDetached(const Launch& launch) {
    pid_t child = -1;
    const auto error = spawn(launch, -1, child);
    if (child > 0) {
        waitForExit(child);
    }
    return error;
}

ProcessResult runProcess(const Launch& launch, std::chrono::milliseconds limit) {
    Pipe output;
    pid_t child = -1;
    ProcessResult result{output.error ? output.error : spawn(launch, output.writer.get(), child)};
    output.writer = Descriptor();
    if (!result.error) {
        result.error =
            collectOutput(child, std::move(output.reader), deadlineIn(limit), result.output);
    }
    if (child > 0) {
        if (result.error) {
            kill(child, SIGKILL);
        }
        result.exitCode = waitForExit(child);
    }
    return result;
}

bool isProcessRunning(pid_t id) {
    const auto status = readFile("/proc/" + std::to_string(id) + "/stat");
    if (id <= 0 || !status) {
        return false;
    }
    // "<id> (<name>) <state> ...", where the name may hold anything.
    const auto state = asText(*status).substr(asText(*status).rfind(')') + 1);
    return !state.starts_with(" Z") && !state.starts_with(" X");
}

std::error_code openInDesktop(const std::string& addressOrFile) {
    if (addressOrFile.empty() || addressOrFile.starts_with('-')) {
        return make_error_code(std::errc::invalid_argument);
    }
    return startDetached({{"xdg-open", addressOrFile}});
}

}  // namespace platform
