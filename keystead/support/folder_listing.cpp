/*
 * Lists and copies the entries of one folder, without descending into sub-folders. Both listing
 * functions build a Search from the caller's two texts, walk the folder it names and append the
 * matching names to a list that may already hold others. Listing sub-folders also leaves a record
 * in the client log, even when nothing matches.
 */
#include "keystead/support/folder_listing.h"

#include <fnmatch.h>

#include <string>
#include <vector>

#include "keystead/support/client_log.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/paths.h"

namespace keystead {
namespace {

struct Search {
    platform::Path folder;
    std::string pattern;

    // The two texts are joined before they are split at the last separator, so the caller may put
    // that separator in either: "E:\NPKI" with "\*.Der" gives the folder "E:\NPKI\" and the
    // pattern "*.der". Without a separator, npos + 1 wraps to 0 and the whole text is the pattern.
    Search(std::string_view folderText, std::string_view patternText) {
        const std::string whole = std::string(folderText) + std::string(patternText);
        const size_t nameStart = whole.find_last_of("/\\") + 1;
        folder = platform::nativePath(whole.substr(0, nameStart));
        pattern = platform::toLower(whole.substr(nameStart));
    }

    // "*.*" also stands for names without a dot.
    bool matches(const std::string& name) const {
        // fnmatch() tells capitals from small letters, so both sides are lowered; FNM_NOESCAPE
        // makes a backslash an ordinary character.
        return pattern == "*.*" ||
               fnmatch(pattern.c_str(), platform::toLower(name).c_str(), FNM_NOESCAPE) == 0;
    }
};

std::string nameOf(const platform::Path& entry) {
    return platform::pathText(entry.filename());
}

}  // namespace

bool IsDotEntry(std::string_view name) {
    return name == "." || name == "..";
}

int ListFiles(std::string_view folder, std::string_view pattern, CStrArray& names) {
    constexpr size_t kShortestName = 4;
    const Search search(folder, pattern);
    // Entries from earlier calls stay, so the result is the growth of the list, not its size.
    const int before = names.size();
    for (const platform::Path& file : platform::listFiles(search.folder)) {
        if (const std::string name = nameOf(file);
            name.size() >= kShortestName && search.matches(name)) {
            names.Add(name);
        }
    }
    return names.size() - before;
}

int ListSubFolders(std::string_view folder, std::string_view pattern, CStrArray& names) {
    constexpr unsigned kFolderAttribute = 0x10;
    const Search search(folder, pattern);
    if (!platform::isFolder(search.folder)) {
        WriteClientLog(platform::printfFormat("\n failed access path is  = %s\n", folder));
        return 0;
    }
    const int before = names.size();
    // The records are written some at a time, so that a folder of many sub-folders holds only a
    // few of them, and those that were made are written however the walk ends.
    constexpr size_t kRecordsPerWrite = 1024;
    std::vector<std::string> lines;
    const auto write = [&lines] {
        if (!lines.empty()) {
            WriteClientLogLines(lines);
            lines.clear();
        }
    };
    try {
        for (const platform::Path& entry : platform::listFolders(search.folder)) {
            if (const std::string name = nameOf(entry); search.matches(name)) {
                lines.emplace_back("bResult is true");
                lines.push_back(platform::printfFormat("wfd.dwFileAttributes = %x, %s",
                                                       kFolderAttribute, name));
                names.Add(name);
                // Each match adds two lines, so a write falls due after every 512 matching
                // folders.
                if (lines.size() >= kRecordsPerWrite) {
                    write();
                }
            }
        }
    } catch (...) {
        write();
        throw;
    }
    lines.emplace_back("bResult is false");
    write();
    return names.size() - before;
}

bool CopyFolderFiles(std::string_view source, std::string_view target) {
    const platform::Path from = platform::nativePath(source);
    const platform::Path to = platform::nativePath(target);
    if (!platform::isFolder(from) || platform::createPrivateFolders(to)) {
        return false;
    }
    // Stops at the first file that cannot be read or written and leaves the earlier copies in
    // place. A source folder without files counts as success, though the target has been created
    // by then.
    return std::ranges::all_of(platform::listFiles(from), [&](const platform::Path& file) {
        const auto content = platform::readSecretFile(file);
        return content && !platform::writeFile(platform::childIgnoringCase(to, file.filename()),
                                               *content, platform::Access::OwnerOnly);
    });
}

}  // namespace keystead
