#include "service/login_session.h"

#include <systemd/sd-bus.h>
#include <systemd/sd-login.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "common/accounts.h"
#include "common/strings.h"
#include "common/trace_log.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/settings.h"

namespace ProcessExec {
namespace {

namespace fs = std::filesystem;

/// What a program needs to show windows in the session, its session bus, on which a screen
/// reader finds it, and the display that the user chose for the session's Qt programs.
constexpr std::array kDisplayVariables = {"DISPLAY",
                                          "WAYLAND_DISPLAY",
                                          "XAUTHORITY",
                                          "XDG_RUNTIME_DIR",
                                          "XDG_SESSION_TYPE",
                                          "XDG_CURRENT_DESKTOP",
                                          "DBUS_SESSION_BUS_ADDRESS",
                                          "QT_QPA_PLATFORM"};

/// How long the user's service manager may take to tell its environment.
constexpr uint64_t kManagerTimeoutMicroseconds = 2'000'000;

using Util::Account::Account;

std::string text(char* owned) {
    const std::unique_ptr<char, decltype(&free)> holder(owned, free);
    return owned ? owned : "";
}

bool isActiveUserSession(const char* id) {
    char* sessionClass = nullptr;
    uid_t user = 0;
    return sd_session_is_active(id) > 0 && sd_session_get_uid(id, &user) >= 0 &&
           sd_session_get_class(id, &sessionClass) >= 0 && text(sessionClass) == "user";
}

bool hasSeat(const char* id) {
    char* seat = nullptr;
    return sd_session_get_seat(id, &seat) >= 0 && !text(seat).empty();
}

bool isDisplayVariable(std::string_view line) {
    const auto name = line.substr(0, line.find('='));
    return std::ranges::find(kDisplayVariables, name) != kDisplayVariables.end();
}

/// The display variables that the desktop has told the user's service manager, as it tells them
/// to the programs that the manager starts: a Wayland session's display, its Xwayland's and the
/// file that authorises a client there appear nowhere else. Root may ask on the manager's own
/// socket. Nothing when it does not answer.
std::vector<std::string> managerEnvironment(const std::string& runtime) {
    sd_bus* opened = nullptr;
    if (sd_bus_new(&opened) < 0) {
        return {};
    }
    const std::unique_ptr<sd_bus, decltype(&sd_bus_flush_close_unref)> bus(
        opened, sd_bus_flush_close_unref);
    const std::string address = "unix:path=" + runtime + "/systemd/private";
    char** variables = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    if (sd_bus_set_address(bus.get(), address.c_str()) < 0 ||
        sd_bus_set_method_call_timeout(bus.get(), kManagerTimeoutMicroseconds) < 0 ||
        sd_bus_start(bus.get()) < 0 ||
        sd_bus_get_property_strv(bus.get(), "org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                                 "org.freedesktop.systemd1.Manager", "Environment", &error,
                                 &variables) < 0) {
        sd_bus_error_free(&error);
        return {};
    }
    std::vector<std::string> found;
    for (char** variable = variables; variable && *variable; ++variable) {
        if (isDisplayVariable(*variable)) {
            found.emplace_back(*variable);
        }
        free(*variable);
    }
    free(variables);
    return found;
}

void addUnlessNamed(std::vector<std::string>& variables, const std::string& line) {
    const auto name = line.substr(0, line.find('=') + 1);
    const auto named = [&](const std::string& present) { return present.starts_with(name); };
    if (std::ranges::none_of(variables, named)) {
        variables.push_back(line);
    }
}

/// Nothing when the session has ended since it was listed: its user is unknown, and must not
/// default to root. What logind knows of the session itself comes first; the user's service
/// manager adds the rest.
std::optional<LoginSession> sessionOf(const char* id) {
    LoginSession session{0, {}};
    if (sd_session_get_uid(id, &session.user) < 0) {
        return std::nullopt;
    }
    const std::string runtime = "/run/user/" + std::to_string(session.user);
    char* value = nullptr;
    if (sd_session_get_display(id, &value) >= 0) {
        if (const std::string display = text(value); !display.empty()) {
            session.display.push_back("DISPLAY=" + display);
        }
    }
    std::string type;
    if (sd_session_get_type(id, &value) >= 0) {
        type = text(value);
        session.display.push_back("XDG_SESSION_TYPE=" + type);
    }
    session.display.push_back("XDG_RUNTIME_DIR=" + runtime);
    for (const std::string& line : managerEnvironment(runtime)) {
        // An X session's programs must not go to a compositor that another session left behind.
        if (type != "x11" || !line.starts_with("WAYLAND_DISPLAY=")) {
            addUnlessNamed(session.display, line);
        }
    }
    if (std::error_code ignored; type != "x11" && fs::exists(runtime + "/wayland-0", ignored)) {
        addUnlessNamed(session.display, "WAYLAND_DISPLAY=wayland-0");
    }
    if (std::error_code ignored; fs::exists(runtime + "/bus", ignored)) {
        addUnlessNamed(session.display, "DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime + "/bus");
    }
    return session;
}

// logind counts every session without a seat as active, a remote login of another account
// among them, and lists the newest first. The user at the machine is the one whose session is
// active on a seat; only when no seat has one does the first other active session count.
std::optional<LoginSession> fromLogind() {
    char** sessions = nullptr;
    const int count = sd_get_sessions(&sessions);
    std::optional<std::string> seated;
    std::optional<std::string> seatless;
    for (int i = 0; i < count; ++i) {
        const char* id = sessions[i];
        if (isActiveUserSession(id)) {
            auto& found = hasSeat(id) ? seated : seatless;
            if (!found) {
                found = id;
            }
        }
        free(sessions[i]);
    }
    free(sessions);
    const auto chosen = seated ? seated : seatless;
    return chosen ? sessionOf(chosen->c_str()) : std::nullopt;
}

std::optional<LoginSession> fromFile(const platform::Path& file) {
    const auto content = platform::readTextFile(file);
    if (!content) {
        return std::nullopt;
    }
    std::optional<Account> account;
    LoginSession session;
    for (const std::string& line : Util::String::Split(*content, '\n')) {
        const auto equals = line.find('=');
        const std::string name = line.substr(0, equals);
        if (equals == std::string::npos) {
            continue;
        }
        if (name == "user") {
            account = Util::Account::Find(Util::String::Trim(line.substr(equals + 1)));
        } else if (isDisplayVariable(line)) {
            session.display.push_back(line);
        }
    }
    if (!account) {
        return std::nullopt;
    }
    session.user = account->credentials.user;
    return session;
}

std::vector<std::string> freshEnvironment(const Account& account, const LoginSession& session) {
    const char* language = std::getenv("LANG");
    std::vector<std::string> variables = {
        "HOME=" + account.home,
        "USER=" + account.name,
        "LOGNAME=" + account.name,
        "SHELL=" + account.shell,
        "PATH=/usr/local/bin:/usr/bin:/bin",
        std::string("LANG=") + (language && *language ? language : "C.UTF-8"),
    };
    variables.insert(variables.end(), session.display.begin(), session.display.end());
    return variables;
}

}  // namespace

std::optional<LoginSession> getActiveSession() {
    const auto source = platform::Settings::forMachine().text("service", "loginSource", "logind");
    return source == "logind" ? fromLogind() : fromFile(platform::nativePath(source));
}

bool execLoginUser(const std::string& path) {
    const auto session = getActiveSession();
    const auto account = session ? Util::Account::Find(session->user) : std::nullopt;
    if (!account || account->credentials.user == 0) {
        TraceLog("ProcessExec::execLoginUser") << "GetUserToken return NULL : " << path;
        return false;
    }
    const std::error_code error = platform::startDetached({
        .arguments = {platform::programFile(), "/exec", platform::nativePath(path)},
        .workingFolder = platform::isFolder(account->home) ? platform::Path(account->home) : "/",
        .environment = freshEnvironment(*account, *session),
        .credentials = account->credentials,
    });
    TraceLog("ProcessExec::execLoginUser")
        << (error ? "CreateProcessAsUser return false : << " : "CreateProcessAsUser return TRUE : ")
        << path << " : " << error.value();
    return !error;
}

}  // namespace ProcessExec
