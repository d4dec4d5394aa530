// The user at the machine and how to start a program as that user. The session comes from logind
// unless the machine's [service] loginSource names a file of "NAME=value" lines: "user" with a
// name or id, and display variables (DISPLAY, WAYLAND_DISPLAY, XAUTHORITY, XDG_RUNTIME_DIR,
// XDG_SESSION_TYPE, XDG_CURRENT_DESKTOP, QT_QPA_PLATFORM) and the session bus
// (DBUS_SESSION_BUS_ADDRESS) that the program is to get. A missing file, or one without a user,
// means that nobody is logged on.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace ProcessExec {

struct LoginSession {
    uid_t user = 0;
    /// "NAME=value" each.
    std::vector<std::string> display;
};

/// The user session active on a seat, else the first other active one; nothing when nobody is
/// logged on.
std::optional<LoginSession> getActiveSession();

/// Starts `path` in the active user's session, as that user with a fresh environment, through
/// this program's launcher mode. Never as root: a session of root starts nothing.
bool execLoginUser(const std::string& path);

}  // namespace ProcessExec
