#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/bytes.h"
#include "platform/descriptor.h"
#include "platform/folders.h"
#include "platform/secret.h"

// Reading, listing and replacing files. Nothing here throws for a file that is missing or cannot be
// written, and no write creates folders unless it says so. Keys are written by key_files.h.
namespace platform {

constexpr size_t kLargestFile = 0x7FFFFFFF;

/// Opens a regular file for reading. Devices and pipes, which could block for ever, are refused.
Descriptor openRegularFile(const Path& file);

/// The whole of a regular file; nothing when it cannot be read or is larger than `limit`.
std::optional<Bytes> readFile(const Path& file, size_t limit = kLargestFile);
std::optional<SecretBytes> readSecretFile(const Path& file, size_t limit = kLargestFile);

/// A text file as CP949. On disk it may be UTF-8, with or without a byte order mark, or CP949.
std::optional<std::string> readTextFile(const Path& file);

/// The same file as UTF-8.
std::optional<std::string> readUtf8File(const Path& file);

bool isFile(const Path& path);
bool isFolder(const Path& path);

/// Full paths, sorted by name; empty for a folder that cannot be read.
std::vector<Path> listEntries(const Path& folder);
std::vector<Path> listFiles(const Path& folder);
std::vector<Path> listFolders(const Path& folder);

[[nodiscard]] std::error_code createFolders(const Path& folder);

/// Those that are missing get mode 0700.
[[nodiscard]] std::error_code createPrivateFolders(const Path& folder);

/// Keeps other writers, also in other processes, out of the folder while the result lives.
Descriptor lockFolder(const Path& folder);

enum class Access { Everyone, OwnerOnly };

/// A file that is written beside its target and takes its place on commit(). Without a commit the
/// target stays as it was and nothing is left behind. The first failure sticks, so a caller that
/// does not care which step failed need only look at the result of commit().
class StagedFile {
public:
    StagedFile(Path target, Access access);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    std::error_code error() const { return error_; }
    const Path& temporaryPath() const { return temporary_; }

    std::error_code write(ByteView bytes);

    /// Ends the writing and waits until the content is on the medium.
    [[nodiscard]] std::error_code flush();

    [[nodiscard]] std::error_code commit();

    /// Takes the target's name only when no file has it, else the first free one of
    /// "name (1).ext", "name (2).ext" and so on: an existing file is never replaced, also not one
    /// made at the same moment. `written` is the file made.
    [[nodiscard]] std::error_code commitAsNew(Path& written);

private:
    std::error_code closeFile(bool durably);

    Path target_;
    Path temporary_;
    Descriptor file_;
    std::error_code error_;
    bool durable_;
};

/// Replaces or creates a file in one step: a reader sees the old content or the new, never a part.
[[nodiscard]] std::error_code writeFile(const Path& file, ByteView content,
                                        Access access = Access::Everyone);

/// Writes a new file, in one step as writeFile() does, under the first free name that
/// StagedFile::commitAsNew() gives; never replaces a file. `written` is the file made.
[[nodiscard]] std::error_code writeNewFile(const Path& file, ByteView content, Path& written);

/// When a log is rolled: before a text would take it past `size` bytes (0: never), the file
/// becomes "<name>.1", an older "<name>.1" becomes "<name>.2", and so on up to "<name>.<kept>";
/// the oldest goes. By default a log keeps at most 16 MiB, so that no one who can make records
/// written can fill the disk.
struct LogRolling {
    uintmax_t size = uintmax_t{8} << 20;
    int kept = 1;
};

/// Appends CP949 text to a log, as UTF-8 and in one write, creating its folders. The file stays
/// open between calls; each text reaches the file before the call returns. A log that cannot be
/// written must not stop the work that it records, so there is no result.
void appendToLog(const Path& file, std::string_view text, const LogRolling& rolling = {});

/// Appends records as appendToLog() would one after the other: the same bytes, and the file rolled
/// before the same record. The records between two rolls go in one write, so that another
/// process's lines come between whole records only.
void appendRecordsToLog(const Path& file, std::span<const std::string> records,
                        const LogRolling& rolling = {});

/// `file`, which starts as a copy of the installed sample of the same name when it is missing.
Path configurationFile(const Path& file);

}  // namespace platform
