#pragma once

#include <filesystem>
#include <optional>

// Where things lie. With ZEVRA_HOME set, every per-user and per-machine location moves below that
// folder; the second path in each comment is that form. Only runtimeFolder() creates anything.
namespace platform {

using Path = std::filesystem::path;

/// The value of ZEVRA_HOME.
std::optional<Path> relocatedRoot();

/// An absolute system location such as "/etc/systemd/system", or the same below ZEVRA_HOME.
Path machinePath(const Path& absolute);

/// The user's home, which holds "NPKI". $ZEVRA_HOME/home.
Path homeFolder();

/// The user's program and application data: "zevra" in the XDG data home.
/// $ZEVRA_HOME/home/.local/share/zevra.
Path dataFolder();
/// The same without a copy; the reference holds until this thread asks again.
const Path& currentDataFolder();

/// /etc/zevra. $ZEVRA_HOME/etc/zevra.
Path systemFolder();

/// A folder for locks and temporary files that only this user can enter: "zevra" in the
/// session's runtime folder while that folder is there, else "run" in the data folder.
/// $ZEVRA_HOME/run/user.
Path runtimeFolder();

/// The installation's own bin, lib and share/zevra, found from the file that holds this code.
Path binFolder();
Path libFolder();
Path sharedFolder();

/// The running program.
Path programFile();

}  // namespace platform
