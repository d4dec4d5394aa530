#pragma once

#include <system_error>
#include <vector>

#include "platform/bytes.h"
#include "platform/folders.h"

// The one way in which key material, and the certificates that belong to it, reach a disk.
namespace platform {

struct KeyFile {
    Path path;
    ByteView content;
};

/// Writes all of the files or none, with mode 0600, creating missing folders with mode 0700.
///
/// Every file is flushed under a temporary name before the first is renamed, so a full disk changes
/// nothing. When a rename fails, the earlier ones are undone. When the process dies between two
/// renames in one folder, finishInterruptedWrite() does the rest. After a failure `failed` is
/// the index of the file that was being handled.
[[nodiscard]] std::error_code writeKeyFiles(const std::vector<KeyFile>& files, size_t& failed);

[[nodiscard]] inline std::error_code writeKeyFiles(const std::vector<KeyFile>& files) {
    size_t ignored = 0;
    return writeKeyFiles(files, ignored);
}

[[nodiscard]] inline std::error_code writeKeyFile(const Path& file, ByteView content) {
    return writeKeyFiles({{file, content}});
}

/// Completes a writeKeyFiles() that a crash cut short, so that a new certificate never stays beside
/// the old key. Call it before reading a pair from the folder; it costs one stat().
void finishInterruptedWrite(const Path& folder);

}  // namespace platform
