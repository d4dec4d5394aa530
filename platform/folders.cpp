#include "platform/folders.h"

#include <dlfcn.h>
#include <link.h>
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "platform/files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::optional<Path> folderFromEnvironment(const char* name) {
    const char* value = secure_getenv(name);
    return value && value[0] == '/' ? std::optional<Path>(value) : std::nullopt;
}

Path homeOfAccount() {
    passwd account{};
    passwd* found = nullptr;
    std::array<char, 4096> texts{};
    getpwuid_r(getuid(), &account, texts.data(), texts.size(), &found);
    return found ? found->pw_dir : "/nonexistent";
}

Path findInstallation() {
    Dl_info symbol{};
    link_map* object = nullptr;
    dladdr1(reinterpret_cast<void*>(&findInstallation), &symbol, reinterpret_cast<void**>(&object),
            RTLD_DL_LINKMAP);
    const bool inLibrary = object && object->l_name[0] != '\0';
    std::error_code ignored;
    const Path file = inLibrary ? fs::weakly_canonical(object->l_name, ignored) : programFile();
    return file.parent_path().parent_path();
}

Path makeDataFolder() {
    if (auto root = relocatedRoot()) {
        return *root /= "home/.local/share/zevra";
    }
    const auto chosen = folderFromEnvironment("XDG_DATA_HOME");
    return chosen ? *chosen / "zevra" : homeFolder() / ".local/share/zevra";
}

const Path& installation() {
    static const Path folder = findInstallation();
    return folder;
}

}  // namespace

std::optional<Path> relocatedRoot() {
    const char* value = secure_getenv("ZEVRA_HOME");
    return value && *value ? std::optional(fs::absolute(value)) : std::nullopt;
}

Path machinePath(const Path& absolute) {
    return relocatedRoot().value_or("/") / absolute.relative_path();
}

Path homeFolder() {
    if (relocatedRoot()) {
        return machinePath("/home");
    }
    const auto home = folderFromEnvironment("HOME");
    return home ? *home : homeOfAccount();
}

// Asked for at every component call: the path is made again only when a variable that it comes
// from has changed. A relative ZEVRA_HOME depends on the working folder as well.
const Path& currentDataFolder() {
    struct Made {
        std::array<std::optional<std::string>, 3> variables;
        Path folder;
    };
    thread_local std::optional<Made> made;
    thread_local Path uncached;
    std::array<const char*, 3> values{};
    for (std::size_t i = 0; const char* name : {"ZEVRA_HOME", "XDG_DATA_HOME", "HOME"}) {
        values[i++] = secure_getenv(name);
    }
    // Compared in place, so that a path already made costs no copy of the variables.
    const auto unchanged = [&] {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto& known = made->variables[i];
            if (known.has_value() != (values[i] != nullptr) || (known && *known != values[i])) {
                return false;
            }
        }
        return true;
    };
    const bool cachable = values[0] == nullptr || values[0][0] == '/';
    if (cachable && made && unchanged()) {
        return made->folder;
    }
    if (!cachable) {
        uncached = makeDataFolder();
        return uncached;
    }
    std::array<std::optional<std::string>, 3> variables;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] != nullptr) {
            variables[i] = values[i];
        }
    }
    made = {std::move(variables), makeDataFolder()};
    return made->folder;
}

Path dataFolder() {
    return currentDataFolder();
}

Path systemFolder() {
    return machinePath("/etc/zevra");
}

Path runtimeFolder() {
    Path folder = dataFolder() / "run";
    if (relocatedRoot()) {
        folder = machinePath("/run/user");
    } else if (const auto session = folderFromEnvironment("XDG_RUNTIME_DIR")) {
        // The login makes the session's folder and takes it away at its end: one that has gone is
        // not made again, where nothing would remove it.
        if (std::error_code error; fs::is_directory(*session, error)) {
            folder = *session / "zevra";
        }
    }
    // A failure shows when the caller opens its file there.
    static_cast<void>(createPrivateFolders(folder));
    return folder;
}

Path binFolder() {
    return installation() / "bin";
}

Path libFolder() {
    return installation() / "lib";
}

Path sharedFolder() {
    return installation() / "share/zevra";
}

Path programFile() {
    // Read once: after an upgrade has replaced the file, the link ends in " (deleted)".
    static const Path file = [] {
        std::error_code ignored;
        return fs::read_symlink("/proc/self/exe", ignored);
    }();
    return file;
}

}  // namespace platform
