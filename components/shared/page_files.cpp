#include "components/shared/page_files.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "components/shared/failure.h"
#include "platform/code_page.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/settings.h"

namespace components {
namespace {

using platform::Path;

constexpr std::string_view kKeyFolder = "NPKI";

/// Empty when the path cannot be followed.
Path resolved(const Path& path) {
    std::error_code error;
    const Path result = path.is_absolute() ? weakly_canonical(path, error) : Path();
    return result.has_filename() ? result : result.parent_path();
}

Path temporaryFolder() {
    Path folder = platform::runtimeFolder() / "pages";
    // A failure shows when the page's file is opened.
    static_cast<void>(platform::createPrivateFolders(folder));
    return folder;
}

std::string desktopFolderList() {
    const char* chosen = platform::relocatedRoot() ? nullptr : secure_getenv("XDG_CONFIG_HOME");
    const Path folder = chosen && *chosen ? chosen : platform::homeFolder() / ".config";
    return "\n" + platform::readUtf8File(folder / "user-dirs.dirs").value_or("");
}

/// A Korean desktop has its own names for these folders, in lines such as XDG_X_DIR="$HOME/x".
Path desktopFolder(std::string_view list, const std::string& key, const char* usualName) {
    constexpr std::string_view kHome = "$HOME/";
    const std::string start = "\nXDG_" + key + "_DIR=\"";
    const size_t found = list.rfind(start);
    if (found == std::string_view::npos) {
        return platform::homeFolder() / usualName;
    }
    std::string_view value = list.substr(found + start.size());
    value = value.substr(0, value.find('"'));
    return value.starts_with(kHome) ? platform::homeFolder() / value.substr(kHome.size()) : value;
}

std::vector<Path> defaultFolders() {
    const std::string list = desktopFolderList();
    std::vector<Path> folders = {desktopFolder(list, "DOCUMENTS", "Documents"),
                                 desktopFolder(list, "DOWNLOAD", "Downloads"),
                                 desktopFolder(list, "DESKTOP", "Desktop")};
    // The home itself stands in the list for a folder that the user has done away with.
    std::erase_if(folders, [](const Path& folder) {
        return resolved(folder) == resolved(platform::homeFolder());
    });
    for (const platform::Drive& drive : platform::listDrives()) {
        if (drive.kind == platform::DriveKind::Removable ||
            drive.kind == platform::DriveKind::Optical) {
            folders.push_back(drive.mountPoint);
        }
    }
    folders.push_back(temporaryFolder());
    return folders;
}

std::vector<Path> allowedFolders() {
    const auto settings = platform::Settings::forUser();
    if (!settings.find("pages", "folders")) {
        return defaultFolders();
    }
    std::vector<Path> folders;
    for (const std::string& entry : settings.list("pages", "folders")) {
        folders.push_back(platform::nativePath(
            entry.starts_with("~/") ? platform::pathText(platform::homeFolder()) + entry.substr(1)
                                    : entry));
    }
    return folders;
}

/// The names of `path` below `folder`; nothing when it lies elsewhere.
std::optional<std::vector<Path>> namesBelow(const Path& folder, const Path& path) {
    const auto [inFolder, inPath] = std::ranges::mismatch(folder, path);
    if (folder.empty() || inFolder != folder.end()) {
        return std::nullopt;
    }
    return std::vector<Path>(inPath, path.end());
}

bool isHidden(const Path& name) {
    return name.native().starts_with('.');
}

bool isKeyFolder(const Path& name) {
    // The file system of most removable disks ignores dots and blanks at the end of a name.
    const std::string_view text = name.native();
    return platform::equalsIgnoringCase(text.substr(0, text.find_last_not_of(". ") + 1),
                                        kKeyFolder);
}

bool isAllowed(const Path& path) {
    if (std::ranges::any_of(path, isKeyFolder) ||
        namesBelow(resolved(platform::homeFolder() / kKeyFolder), path)) {
        return false;
    }
    return std::ranges::any_of(allowedFolders(), [&](const Path& folder) {
        const auto names = namesBelow(resolved(folder), path);
        return names && std::ranges::none_of(*names, isHidden);
    });
}

/// `text` with the last name replaced by that of `written`.
std::string renamedPathText(std::string_view text, const Path& written) {
    const size_t slash = text.find_last_of("/\\");
    return std::string(text.substr(0, slash == std::string_view::npos ? 0 : slash + 1)) +
           platform::pathText(written.filename());
}

}  // namespace

Path pagePath(std::string_view text) {
    Path path = platform::nativePath(text);
    if (!path.empty() && path.is_relative()) {
        path = platform::nativePath(platform::pathText(temporaryFolder()).append("/").append(text));
    }
    // Behind a name that does not exist, ".." would lead past links without following them.
    path = platform::hasParentComponent(text) ? Path() : resolved(path);
    if (!isAllowed(path)) {
        throw Failure(kPathNotAllowed);
    }
    return path;
}

std::string writeNewPageFile(std::string_view text, platform::ByteView content) {
    return writeNewPageFile(
        text, [content](platform::StagedFile& staged) { return staged.write(content); });
}

std::string writeNewPageFile(std::string_view text,
                             const std::function<std::error_code(platform::StagedFile&)>& fill) {
    const Path target = pagePath(text);
    Path written;
    platform::StagedFile staged(target, platform::Access::Everyone);
    if (fill(staged) || staged.commitAsNew(written)) {
        throw Failure(kFileNotWritten);
    }
    return written == target ? std::string(text) : renamedPathText(text, written);
}

}  // namespace components
