#include "platform/key_files.h"

#include <fcntl.h>

#include <algorithm>
#include <list>
#include <sstream>

#include "platform/files.h"

namespace platform {
namespace {

/// Lists the renames still to be made in its folder: pairs of names, each name ended by a NUL.
constexpr const char* kJournal = ".staged-renames";
constexpr size_t kLargestJournal = 64 << 10;

Path folderOf(const KeyFile& file) {
    return file.path.has_parent_path() ? file.path.parent_path() : ".";
}

void replayJournal(const Descriptor& folder, const Path& journal) {
    const auto content = readFile(journal, kLargestJournal);
    if (!content) {
        return;
    }
    std::istringstream names{std::string(asText(*content))};
    for (std::string from, to; std::getline(names, from, '\0') && std::getline(names, to, '\0');) {
        // The journal may come from a stranger's disk: it gets no further than its own folder.
        const bool staysInFolder = (from + to).find('/') == std::string::npos;
        if (staysInFolder && renameat(folder.get(), from.c_str(), folder.get(), to.c_str()) != 0 &&
            errno != ENOENT) {
            return;
        }
    }
    fsync(folder.get());
    unlink(journal.c_str());
}

struct Replacement {
    explicit Replacement(const KeyFile& file)
        : target(file.path), staged(file.path, Access::OwnerOnly), old(readSecretFile(file.path)) {
        // The first failure sticks, and flush() reports it.
        static_cast<void>(staged.write(file.content));
    }

    void undo() const {
        if (old) {
            static_cast<void>(writeFile(target, *old, Access::OwnerOnly));
        } else {
            unlink(target.c_str());
        }
    }

    Path target;
    StagedFile staged;
    std::optional<SecretBytes> old;
};

using Replacements = std::list<Replacement>;

std::error_code writeJournal(const Path& journal, const Replacements& replacements) {
    std::string names;
    for (const Replacement& replacement : replacements) {
        names += replacement.staged.temporaryPath().filename().native() + '\0';
        names += replacement.target.filename().native() + '\0';
    }
    return writeFile(journal, asBytes(names), Access::OwnerOnly);
}

std::error_code commitAll(Replacements& replacements, const Path& journal, size_t& failed) {
    std::error_code error;
    auto next = replacements.begin();
    while (next != replacements.end() && !(error = next->staged.commit())) {
        ++next;
    }
    unlink(journal.c_str());
    if (error) {
        failed = static_cast<size_t>(std::distance(replacements.begin(), next));
        std::for_each(replacements.begin(), next, [](const Replacement& done) { done.undo(); });
    }
    return error;
}

}  // namespace

std::error_code writeKeyFiles(const std::vector<KeyFile>& files, size_t& failed) {
    if (files.empty()) {
        return {};
    }
    for (size_t i = 0; i < files.size(); ++i) {
        failed = i;
        if (const auto error = createPrivateFolders(folderOf(files[i]))) {
            return error;
        }
    }
    const Path folder = folderOf(files.front());
    const Path journal = folder / kJournal;
    const Descriptor lock = lockFolder(folder);
    replayJournal(lock, journal);

    Replacements replacements;
    for (const KeyFile& file : files) {
        failed = replacements.size();
        if (const auto error = replacements.emplace_back(file).staged.flush()) {
            return error;
        }
    }
    const auto inFolder = [&](const KeyFile& file) { return folderOf(file) == folder; };
    if (files.size() > 1 && std::ranges::all_of(files, inFolder)) {
        if (const auto error = writeJournal(journal, replacements)) {
            return error;
        }
    }
    return commitAll(replacements, journal, failed);
}

void finishInterruptedWrite(const Path& folder) {
    if (!folder.empty() && isFile(folder / kJournal)) {
        replayJournal(lockFolder(folder), folder / kJournal);
    }
}

}  // namespace platform
