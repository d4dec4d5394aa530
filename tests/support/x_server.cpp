#include "tests/support/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

/// Until Xvfb takes clients, and until the window manager handles windows. Both take a fraction
/// of a second on an idle machine and a few seconds on one that runs the whole suite.
constexpr auto kServerBound = 20s;
constexpr auto kManagerBound = 30s;
/// How often a window that the window manager has not mapped yet is asked for again.
constexpr auto kMapAgain = 250ms;

int milliseconds(Clock::duration duration) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::max(duration, {})).count());
}

std::string inSeconds(Clock::duration bound) {
    return " within " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(bound).count()) + " s";
}

/// Starts a program with standard input and error on /dev/null, and standard output on `output`
/// unless that is -1; DISPLAY names `display`, or nothing.
pid_t spawn(const std::vector<std::string>& arguments, const std::string& display, int output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output >= 0) {
        posix_spawn_file_actions_adddup2(&actions, output, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, "DISPLAY=", 8) != 0) {
            variables.emplace_back(*variable);
        }
    }
    if (!display.empty()) {
        variables.push_back("DISPLAY=" + display);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        throw std::runtime_error(arguments[0] + " could not be started: " + std::strerror(failed));
    }
    return pid;
}

/// Whether the process has ended; an ended one is reaped.
bool hasEnded(pid_t pid) {
    return pid <= 0 || waitpid(pid, nullptr, WNOHANG) == pid;
}

template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

/// A client whose requests are answered by a deadline, or throw.
class Client {
public:
    Client(const std::string& display, Clock::time_point deadline)
        : x_(xcb_connect(display.c_str(), nullptr)), deadline_(deadline) {}
    ~Client() { xcb_disconnect(x_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return xcb_connection_has_error(x_) == 0; }
    xcb_connection_t* get() const { return x_; }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root; }

    /// The reply, or null when the server answered with an error.
    template <typename Reply, typename Cookie>
    Owned<Reply> answer(Cookie cookie) {
        xcb_flush(x_);
        for (;;) {
            void* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (xcb_poll_for_reply(x_, cookie.sequence, &reply, &error) != 0) {
                std::free(error);
                return {static_cast<Reply*>(reply), &std::free};
            }
            const auto left = deadline_ - Clock::now();
            if (left <= 0s) {
                throw std::runtime_error("the X server did not answer a request in time");
            }
            pollfd readable{xcb_get_file_descriptor(x_), POLLIN, 0};
            poll(&readable, 1, milliseconds(std::min<Clock::duration>(left, 100ms)));
        }
    }

    /// Whether a window manager names its check window on the root window, which it does once it
    /// has taken over the placing of windows.
    bool namesWindowManager() {
        static constexpr char kName[] = "_NET_SUPPORTING_WM_CHECK";
        const auto atom =
            answer<xcb_intern_atom_reply_t>(xcb_intern_atom(x_, 1, sizeof kName - 1, kName));
        if (!atom || atom->atom == XCB_ATOM_NONE) {
            return false;
        }
        const auto property = answer<xcb_get_property_reply_t>(
            xcb_get_property(x_, 0, root(), atom->atom, XCB_ATOM_WINDOW, 0, 1));
        return property && xcb_get_property_value_length(property.get()) > 0;
    }

    bool isMapped(xcb_window_t window) {
        const auto attributes =
            answer<xcb_get_window_attributes_reply_t>(xcb_get_window_attributes(x_, window));
        return attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    }

    /// Waits until the server has handled every request made so far.
    void sync() { answer<xcb_get_input_focus_reply_t>(xcb_get_input_focus(x_)); }

private:
    xcb_connection_t* x_;
    Clock::time_point deadline_;
};

}  // namespace

XServer::XServer(bool managed, const std::string& screen) {
    try {
        start(managed, screen);
    } catch (...) {
        end(windowManager_);
        end(xvfb_);
        throw;
    }
}

void XServer::start(bool managed, const std::string& screen) {
    const Clock::time_point deadline = Clock::now() + kServerBound;
    // A server that lost the race for a display number to another test's ends at once, and is
    // started again.
    for (int attempt = 0; attempt < 3 && display_.empty(); ++attempt) {
        if (const std::string number = startXvfb(screen, deadline); !number.empty()) {
            display_ = ":" + number;
        }
    }
    if (display_.empty()) {
        throw std::runtime_error("Xvfb ended three times before it took clients");
    }
    if (const Client client(display_, deadline); !client.connected()) {
        throw std::runtime_error("Xvfb named " + display_ + " but refused a client there");
    }
    if (managed) {
        startWindowManager();
    }
}

XServer::~XServer() {
    end(windowManager_);
    end(xvfb_);
}

std::string XServer::startXvfb(const std::string& screen, Clock::time_point deadline) {
    int announced[2];
    if (pipe2(announced, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe for Xvfb");
    }
    // An X server starts afresh whenever its last client leaves, and refuses clients meanwhile:
    // -noreset keeps it as it is between the tests' clients.
    try {
        xvfb_ = spawn(
            {"Xvfb", "-displayfd", "1", "-noreset", "-screen", "0", screen, "-nolisten", "tcp"}, "",
            announced[1]);
    } catch (...) {
        close(announced[0]);
        close(announced[1]);
        throw;
    }
    close(announced[1]);
    // Xvfb writes the number of the display that it found free once it takes clients there, and
    // nothing if it ends first.
    std::string number;
    bool ended = false;
    while (!ended && (number.empty() || number.back() != '\n') && Clock::now() < deadline) {
        pollfd readable{announced[0], POLLIN, 0};
        if (poll(&readable, 1, milliseconds(deadline - Clock::now())) > 0) {
            char part[16];
            const ssize_t read = ::read(announced[0], part, sizeof part);
            ended = read <= 0;
            number.append(part, std::max<ssize_t>(read, 0));
        }
    }
    close(announced[0]);
    if (!number.empty() && number.back() == '\n') {
        number.pop_back();
        return number;
    }
    end(xvfb_);
    if (!ended) {
        throw std::runtime_error("Xvfb named no display" + inSeconds(kServerBound));
    }
    return {};
}

void XServer::startWindowManager() {
    const Clock::time_point deadline = Clock::now() + kManagerBound;
    windowManager_ = spawn({"openbox", "--sm-disable"}, display_, -1);
    Client client(display_, deadline);
    if (!client.connected()) {
        throw std::runtime_error("the X server on " + display_ + " refused a client");
    }
    const auto waitFor = [&](const char* what) {
        if (hasEnded(windowManager_)) {
            windowManager_ = -1;
            throw std::runtime_error(std::string("openbox ended before it ") + what);
        }
        if (Clock::now() >= deadline) {
            throw std::runtime_error(std::string("openbox did not ") + what +
                                     inSeconds(kManagerBound));
        }
        std::this_thread::sleep_for(10ms);
    };
    // Until then a window would be mapped without the window manager.
    while (!client.namesWindowManager()) {
        waitFor("name itself on the root window");
    }
    // Openbox names itself before it handles the windows of clients, and a window that is mapped
    // in between stays unmapped for good: a window of our own is asked for again until it shows.
    const xcb_window_t probe = xcb_generate_id(client.get());
    xcb_create_window(client.get(), XCB_COPY_FROM_PARENT, probe, client.root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    for (Clock::time_point asked{}; !client.isMapped(probe); waitFor("map a window")) {
        if (Clock::now() - asked >= kMapAgain) {
            xcb_map_window(client.get(), probe);
            asked = Clock::now();
        }
    }
    xcb_destroy_window(client.get(), probe);
    client.sync();
}

void XServer::end(pid_t& pid) {
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGTERM);
    bool ended = hasEnded(pid);
    for (int tries = 0; tries < 500 && !ended; ++tries) {
        std::this_thread::sleep_for(10ms);
        ended = hasEnded(pid);
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

}  // namespace test
