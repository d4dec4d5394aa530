#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/code_page.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr size_t kLargestTextFile = 16 << 20;

template <typename Buffer>
std::optional<Buffer> readWhole(const Path& path, size_t limit) {
    const Descriptor file = openRegularFile(path);
    struct stat status = {};
    if (!file || fstat(file.get(), &status) != 0 || static_cast<size_t>(status.st_size) > limit) {
        return std::nullopt;
    }
    // The size is only a hint: files in /proc have none.
    Buffer content(status.st_size + 1, 0);
    for (size_t size = 0; size <= limit;) {
        if (size == content.size()) {
            content.resize(2 * size + 4096);
        }
        const ssize_t count =
            TEMP_FAILURE_RETRY(read(file.get(), &content[size], content.size() - size));
        if (count < 0) {
            break;
        }
        if (count == 0) {
            content.resize(size);
            return content;
        }
        size += count;
    }
    return std::nullopt;
}

// The type that the listing gives spares a look-up for each entry; a link is followed.
std::vector<Path> listMatching(const Path& folder, bool (*wanted)(const fs::directory_entry&)) {
    std::vector<Path> entries;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; entry != end; entry.increment(error)) {
        if (wanted(*entry)) {
            entries.push_back(entry->path());
        }
    }
    std::ranges::sort(entries);
    return entries;
}

std::error_code createFoldersWithMode(const Path& folder, mode_t mode) {
    if (folder.empty()) {
        return make_error_code(std::errc::no_such_file_or_directory);
    }
    Path current;
    for (const Path& name : folder) {
        current /= name;
        if (!isFolder(current) && mkdir(current.c_str(), mode) != 0) {
            const auto error = lastError();
            if (!isFolder(current)) {
                return error;
            }
        }
    }
    return {};
}

Path temporaryNameBeside(const Path& target) {
    std::array<uint8_t, 8> random{};
    // Without randomness the name merely collides, which the exclusive open reports.
    [[maybe_unused]] const auto count = getrandom(random.data(), random.size(), 0);
    return target.parent_path() / (".staged-" + toHex(random));
}

/// Makes a rename durable. Not every file system can, and the rename has happened either way.
void syncFolderOf(const Path& file) {
    const Path folder = file.has_parent_path() ? file.parent_path() : ".";
    fsync(Descriptor(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)).get());
}

}  // namespace

Descriptor openRegularFile(const Path& file) {
    Descriptor opened(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat status = {};
    if (opened && fstat(opened.get(), &status) == 0 && S_ISREG(status.st_mode)) {
        return opened;
    }
    return Descriptor();
}

std::optional<Bytes> readFile(const Path& file, size_t limit) {
    return readWhole<Bytes>(file, limit);
}

std::optional<SecretBytes> readSecretFile(const Path& file, size_t limit) {
    return readWhole<SecretBytes>(file, limit);
}

std::optional<std::string> readUtf8File(const Path& file) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    auto text = readWhole<std::string>(file, kLargestTextFile);
    if (text && text->starts_with(kByteOrderMark)) {
        return text->substr(kByteOrderMark.size());
    }
    return !text || isUtf8(*text) ? text : toUtf8(*text);
}

std::optional<std::string> readTextFile(const Path& file) {
    const auto text = readUtf8File(file);
    return text ? fromUtf8(*text) : text;
}

bool isFile(const Path& path) {
    std::error_code ignored;
    return fs::is_regular_file(path, ignored);
}

bool isFolder(const Path& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

std::vector<Path> listEntries(const Path& folder) {
    std::vector<Path> entries;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; entry != end; entry.increment(error)) {
        entries.push_back(entry->path());
    }
    std::ranges::sort(entries);
    return entries;
}

std::vector<Path> listFiles(const Path& folder) {
    return listMatching(folder, [](const fs::directory_entry& entry) {
        std::error_code ignored;
        return entry.is_regular_file(ignored);
    });
}

std::vector<Path> listFolders(const Path& folder) {
    return listMatching(folder, [](const fs::directory_entry& entry) {
        std::error_code ignored;
        return entry.is_directory(ignored);
    });
}

std::error_code createFolders(const Path& folder) {
    return createFoldersWithMode(folder, 0777);
}

std::error_code createPrivateFolders(const Path& folder) {
    return createFoldersWithMode(folder, 0700);
}

Descriptor lockFolder(const Path& folder) {
    Descriptor lock(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    TEMP_FAILURE_RETRY(flock(lock.get(), LOCK_EX));
    return lock;
}

StagedFile::StagedFile(Path target, Access access) : target_(std::move(target)) {
    struct stat old = {};
    const bool replaces = stat(target_.c_str(), &old) == 0;
    durable_ = replaces || access == Access::OwnerOnly;
    if (!replaces && errno != ENOENT) {
        error_ = lastError();
        return;
    }
    if (!target_.has_filename() || (replaces && !S_ISREG(old.st_mode))) {
        error_ = make_error_code(std::errc::invalid_argument);
        return;
    }
    const mode_t mode = access == Access::OwnerOnly ? 0600 : replaces ? old.st_mode & 0777 : 0666;
    const Path temporary = temporaryNameBeside(target_);
    file_ = Descriptor(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (file_) {
        temporary_ = temporary;
    } else {
        error_ = lastError();
    }
}

StagedFile::~StagedFile() {
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
    }
}

std::error_code StagedFile::write(ByteView bytes) {
    if (!error_) {
        error_ = writeAll(file_, bytes);
    }
    return error_;
}

std::error_code StagedFile::flush() {
    return closeFile(true);
}

std::error_code StagedFile::closeFile(bool durably) {
    if (!error_ && file_ && ((durably && fsync(file_.get()) != 0) || close(file_.release()) != 0)) {
        error_ = lastError();
    }
    return error_;
}

std::error_code StagedFile::commit() {
    if (closeFile(durable_)) {
        return error_;
    }
    if (rename(temporary_.c_str(), target_.c_str()) != 0) {
        return error_ = lastError();
    }
    temporary_.clear();
    if (durable_) {
        syncFolderOf(target_);
    }
    return {};
}

namespace {

constexpr int kMostNumberedNames = 9999;

Path numberedName(const Path& file, int number) {
    Path name = file.stem();
    name += " (" + std::to_string(number) + ")";
    name += file.extension();
    return file.parent_path() / name;
}

/// False with EEXIST when `to` exists. A file system that cannot rename so takes a hard link.
bool moveWithoutReplacing(const Path& from, const Path& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    if (link(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    unlink(from.c_str());
    return true;
}

}  // namespace

std::error_code StagedFile::commitAsNew(Path& written) {
    if (closeFile(durable_)) {
        return error_;
    }
    for (int number = 0; number <= kMostNumberedNames; ++number) {
        const Path candidate = number == 0 ? target_ : numberedName(target_, number);
        if (moveWithoutReplacing(temporary_, candidate)) {
            temporary_.clear();
            written = candidate;
            if (durable_) {
                syncFolderOf(candidate);
            }
            return {};
        }
        if (errno != EEXIST) {
            return error_ = lastError();
        }
    }
    return error_ = make_error_code(std::errc::file_exists);
}

std::error_code writeNewFile(const Path& file, ByteView content, Path& written) {
    StagedFile staged(file, Access::Everyone);
    static_cast<void>(staged.write(content));  // The first failure sticks, and the commit tells.
    return staged.commitAsNew(written);
}

std::error_code writeFile(const Path& file, ByteView content, Access access) {
    StagedFile staged(file, access);
    static_cast<void>(staged.write(content));  // The first failure sticks, and the commit tells.
    return staged.commit();
}

namespace {

// The logs written lately, kept open. Each text goes to the kernel in one write, so a crash or an
// exit loses nothing and nothing needs flushing; a log that another process removed, renamed or
// rolled is opened again by its name.
class OpenLogs {
public:
    void append(const Path& file, ByteView bytes, const LogRolling& rolling) {
        const std::scoped_lock held(lock_);
        Entry& entry = entryFor(file);
        const uintmax_t size = sizeOf(file, entry);
        if (rolls(size, bytes.size(), rolling)) {
            roll(file, rolling.kept);
            reopen(file, entry);
        }
        static_cast<void>(writeAll(entry.descriptor, bytes));
    }

    void append(const Path& file, std::span<const std::string> records, const LogRolling& rolling) {
        const std::scoped_lock held(lock_);
        Entry& entry = entryFor(file);
        uintmax_t size = sizeOf(file, entry);
        std::string pending;
        for (const std::string& record : records) {
            const std::string utf8 = toUtf8(record);
            if (rolls(size, utf8.size(), rolling)) {
                static_cast<void>(writeAll(entry.descriptor, asBytes(pending)));
                pending.clear();
                roll(file, rolling.kept);
                reopen(file, entry);
                size = static_cast<uintmax_t>(entry.size);
            }
            pending += utf8;
            size += utf8.size();
        }
        static_cast<void>(writeAll(entry.descriptor, asBytes(pending)));
    }

private:
    struct Entry {
        Path file;
        Descriptor descriptor;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;  // When it was opened.
    };

    static constexpr size_t kMostOpen = 8;

    // Of the file that the name stands for now, which another process may have rolled.
    static uintmax_t sizeOf(const Path& file, Entry& entry) {
        struct stat named = {};
        const bool present = ::stat(file.c_str(), &named) == 0;
        if (!present || !entry.descriptor || named.st_dev != entry.device ||
            named.st_ino != entry.inode) {
            reopen(file, entry);
            named.st_size = entry.size;
        }
        return static_cast<uintmax_t>(named.st_size);
    }

    static bool rolls(uintmax_t size, size_t adding, const LogRolling& rolling) {
        return rolling.size > 0 && size > 0 && size + adding > rolling.size;
    }

    Entry& entryFor(const Path& file) {
        const auto found = std::ranges::find(entries_, file, &Entry::file);
        if (found != entries_.end()) {
            return *found;
        }
        if (entries_.size() == kMostOpen) {
            entries_.erase(entries_.begin());
        }
        Entry& added = entries_.emplace_back();
        added.file = file;
        return added;
    }

    static void reopen(const Path& file, Entry& entry) {
        static_cast<void>(createPrivateFolders(file.parent_path()));
        entry.descriptor =
            Descriptor(open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
        struct stat opened = {};
        if (entry.descriptor && fstat(entry.descriptor.get(), &opened) == 0) {
            entry.device = opened.st_dev;
            entry.inode = opened.st_ino;
            entry.size = opened.st_size;
        }
    }

    // "name.1" is the newest of the old files, "name.<kept>" the oldest.
    static void roll(const Path& file, int kept) {
        const auto numbered = [&](int number) {
            Path name = file;
            name += "." + std::to_string(number);
            return name;
        };
        std::error_code ignored;
        if (kept < 1) {
            fs::remove(file, ignored);
            return;
        }
        fs::remove(numbered(kept), ignored);
        for (int number = kept - 1; number >= 1; --number) {
            fs::rename(numbered(number), numbered(number + 1), ignored);
        }
        fs::rename(file, numbered(1), ignored);
    }

    std::mutex lock_;
    std::vector<Entry> entries_;
};

OpenLogs& openLogs() {
    // Never destroyed: a log may be written while the program's statics are destroyed.
    static auto& logs = *new OpenLogs;  // NOLINT(cppcoreguidelines-owning-memory)
    return logs;
}

}  // namespace

void appendToLog(const Path& file, std::string_view text, const LogRolling& rolling) {
    openLogs().append(file, asBytes(toUtf8(text)), rolling);
}

void appendRecordsToLog(const Path& file, std::span<const std::string> records,
                        const LogRolling& rolling) {
    if (!records.empty()) {
        openLogs().append(file, records, rolling);
    }
}

Path configurationFile(const Path& file) {
    if (!isFile(file)) {
        const auto sample = readFile(sharedFolder() / file.filename());
        if (sample && !createFolders(file.parent_path())) {
            // The caller reports the file as missing when this fails.
            static_cast<void>(writeFile(file, *sample));
        }
    }
    return file;
}

}  // namespace platform
