// The page's files as a session's calls read and write them: read in chunks from one opened file
// that must not change meanwhile, and written under a free name or in place of the session's own.
// Every failure is a components::Failure.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "components/shared/failure.h"
#include "components/shared/page_files.h"
#include "components/toolkit/formats.h"
#include "components/toolkit/status.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace components::toolkit {

/// The files that a page's commands write. An existing file is never replaced: the output takes
/// the next free name, "name (1).ext" and so on. The one exception is a file that this session
/// wrote last and that nobody has changed since, when a step makes it anew from itself, as a
/// bidding document is signed, enveloped and signed again in one command.
class OutputFiles {
public:
    /// The page's path text with the name of the file written in place of the last name.
    std::string write(std::string_view path, ByteView content, std::string_view input = {}) {
        return write(
            path, [content](platform::StagedFile& staged) { return staged.write(content); }, input);
    }

    /// The same, with the content that `fill` writes into the staged file.
    std::string write(std::string_view path,
                      const std::function<std::error_code(platform::StagedFile&)>& fill,
                      std::string_view input = {}) {
        const platform::Path target = pagePath(path);
        const bool inPlace = !input.empty() && pagePath(input) == target && lastWritten_ &&
                             identityOf(target) == lastWritten_;
        if (!inPlace) {
            std::string written = writeNewPageFile(path, fill);
            lastWritten_ = identityOf(pagePath(written));
            return written;
        }
        // Written beside the target and renamed, so that no reader sees a part.
        platform::StagedFile staged(target, platform::Access::Everyone);
        if (fill(staged) || staged.commit()) {
            throw Failure(kFileNotWritten);
        }
        lastWritten_ = identityOf(target);
        return std::string(path);
    }

private:
    struct Identity {
        dev_t device;
        ino_t inode;
        off_t size;
        int64_t seconds;
        int64_t nanoseconds;
        bool operator==(const Identity&) const = default;
    };

    static std::optional<Identity> identityOf(const platform::Path& file) {
        struct stat status = {};
        if (stat(file.c_str(), &status) != 0) {
            return std::nullopt;
        }
        return Identity{status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec,
                        status.st_mtim.tv_nsec};
    }

    std::optional<Identity> lastWritten_;
};

/// A page's file that is read in chunks: its size, and the state that it must keep while it is.
/// It is opened once, and every read of the command goes to that one file, also where a reader
/// takes a path: whoever may write its folder could otherwise swap another in under its name
/// between two reads, and have a signature made over bytes that the output does not hold.
struct StreamedFile {
    platform::Path path;
    platform::Descriptor descriptor;
    uint64_t size = 0;
    struct stat before = {};

    /// A name of the opened file itself, for the readers that open a path.
    std::string opened() const { return "/proc/self/fd/" + std::to_string(descriptor.get()); }
};

StreamedFile streamedPageFile(std::string_view text);

bool unchanged(const StreamedFile& file);

/// What `work` gives, which reads the file through its opened() name. A file that changed while
/// it did fails, since the result need not be of the bytes that were looked at; so does a failure
/// of the work then.
template <typename Work>
auto whileUnchanged(const StreamedFile& file, const Work& work) {
    try {
        auto result = work();
        if (!unchanged(file)) {
            throw Failure(kFileNotRead);
        }
        return result;
    } catch (const Failure&) {
        if (!unchanged(file)) {
            throw Failure(kFileNotRead);
        }
        throw;
    }
}

/// Hands `size` bytes of the file from `offset` to `take` in chunks of kCopyChunk, the last one
/// marked, and a file of nothing as one empty last chunk; a file that changed since `before`, or
/// ends early, fails. An error that `take` reports ends the reading.
std::error_code readChunks(const StreamedFile& file, uint64_t offset, uint64_t size,
                           const std::function<std::error_code(ByteView, bool last)>& take);

/// Whether the file holds these bytes and no others.
bool holdsOnly(const StreamedFile& file, ByteView bytes);

/// Copies `size` bytes of the file from `offset`.
std::error_code copyInto(platform::StagedFile& staged, const StreamedFile& file, uint64_t offset,
                         uint64_t size);

/// Hands the contents of the segments that fill `size` bytes of the file from `offset` to `take`
/// as readChunks() does, gathered into chunks of kCopyChunk, so that a cipher sees whole blocks.
std::error_code readSegments(const StreamedFile& file, uint64_t offset, uint64_t size,
                             const std::function<std::error_code(ByteView, bool last)>& take);

/// Copies the contents of the segments that fill `size` bytes of the file from `offset`.
std::error_code copySegmentsInto(platform::StagedFile& staged, const StreamedFile& file,
                                 uint64_t offset, uint64_t size);

/// Fills a staged file with the message's head, `size` bytes of the file from `offset`, and the
/// message's tail. The staged file keeps the first failure, which its last write gives.
std::function<std::error_code(platform::StagedFile&)> filledAround(const MessageAround& message,
                                                                   const StreamedFile& file,
                                                                   uint64_t offset, uint64_t size);

/// Writes `size` bytes of the file from `offset` through the cipher; with `segmented`, the
/// contents of the segments that fill them.
std::error_code cipherInto(platform::StagedFile& staged, const StreamedFile& file, uint64_t offset,
                           uint64_t size, ChunkCipher& cipher, bool segmented = false);

}  // namespace components::toolkit
