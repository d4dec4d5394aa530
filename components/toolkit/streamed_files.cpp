#include "components/toolkit/streamed_files.h"

#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>

namespace components::toolkit {

namespace {

bool sameState(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino &&
           one.st_size == other.st_size && one.st_mtim.tv_sec == other.st_mtim.tv_sec &&
           one.st_mtim.tv_nsec == other.st_mtim.tv_nsec;
}

}  // namespace

StreamedFile streamedPageFile(std::string_view text) {
    StreamedFile file;
    file.path = pagePath(text);
    file.descriptor = platform::openRegularFile(file.path);
    if (!file.descriptor || fstat(file.descriptor.get(), &file.before) != 0) {
        throw Failure(kFileNotRead);
    }
    file.size = static_cast<uint64_t>(file.before.st_size);
    return file;
}

bool unchanged(const StreamedFile& file) {
    struct stat now = {};
    return fstat(file.descriptor.get(), &now) == 0 && sameState(now, file.before);
}

namespace {

constexpr size_t kCopyChunk = size_t{1} << 20;

}  // namespace

std::error_code readChunks(const StreamedFile& file, uint64_t offset, uint64_t size,
                           const std::function<std::error_code(ByteView, bool last)>& take) {
    const platform::Descriptor& input = file.descriptor;
    Bytes chunk(static_cast<size_t>(std::min<uint64_t>(size, kCopyChunk)));
    uint64_t done = 0;
    do {
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(size - done, kCopyChunk));
        // Whole chunks, so that a cipher sees whole blocks.
        for (size_t filled = 0; filled < wanted;) {
            const ssize_t got = pread(input.get(), chunk.data() + filled, wanted - filled,
                                      static_cast<off_t>(offset + done + filled));
            if (got <= 0) {
                throw Failure(kFileNotRead);
            }
            filled += static_cast<size_t>(got);
        }
        done += wanted;
        if (done == size) {
            // The last chunk waits for the check, so that a changed file releases nothing of it.
            if (!unchanged(file)) {
                throw Failure(kFileNotRead);
            }
        }
        if (const std::error_code error = take(ByteView(chunk).first(wanted), done == size)) {
            return error;
        }
    } while (done < size);
    return {};
}

bool holdsOnly(const StreamedFile& file, ByteView bytes) {
    if (file.size != bytes.size()) {
        return false;
    }
    bool same = true;
    size_t done = 0;
    // The taker fails never; a read that fails throws.
    static_cast<void>(readChunks(file, 0, file.size, [&](ByteView chunk, bool /*last*/) {
        same = same && std::ranges::equal(chunk, bytes.subspan(done, chunk.size()));
        done += chunk.size();
        return std::error_code();
    }));
    return same;
}

std::error_code copyInto(platform::StagedFile& staged, const StreamedFile& file, uint64_t offset,
                         uint64_t size) {
    return readChunks(file, offset, size,
                      [&](ByteView chunk, bool /*last*/) { return staged.write(chunk); });
}

std::error_code readSegments(const StreamedFile& file, uint64_t offset, uint64_t size,
                             const std::function<std::error_code(ByteView, bool last)>& take) {
    Bytes gathered;
    gathered.reserve(kCopyChunk);
    std::error_code error;
    forEachSegment(file.descriptor.get(), offset, size, [&](uint64_t at, uint64_t length) {
        for (uint64_t done = 0; done < length && !error;) {
            if (gathered.size() == kCopyChunk) {
                error = take(gathered, false);
                gathered.clear();
            }
            const size_t wanted = static_cast<size_t>(
                std::min<uint64_t>(length - done, kCopyChunk - gathered.size()));
            const size_t filled = gathered.size();
            gathered.resize(filled + wanted);
            if (pread(file.descriptor.get(), gathered.data() + filled, wanted,
                      static_cast<off_t>(at + done)) != static_cast<ssize_t>(wanted)) {
                throw Failure(kFileNotRead);
            }
            done += wanted;
        }
    });
    if (error) {
        return error;
    }
    // The last chunk waits for the check, so that a changed file releases nothing of it.
    if (!unchanged(file)) {
        throw Failure(kFileNotRead);
    }
    return take(gathered, true);
}

std::error_code copySegmentsInto(platform::StagedFile& staged, const StreamedFile& file,
                                 uint64_t offset, uint64_t size) {
    return readSegments(file, offset, size,
                        [&](ByteView chunk, bool /*last*/) { return staged.write(chunk); });
}

std::function<std::error_code(platform::StagedFile&)> filledAround(const MessageAround& message,
                                                                   const StreamedFile& file,
                                                                   uint64_t offset, uint64_t size) {
    return [&message, &file, offset, size](platform::StagedFile& staged) {
        static_cast<void>(staged.write(message.head));
        static_cast<void>(copyInto(staged, file, offset, size));
        return staged.write(message.tail);
    };
}

std::error_code cipherInto(platform::StagedFile& staged, const StreamedFile& file, uint64_t offset,
                           uint64_t size, ChunkCipher& cipher, bool segmented) {
    return (segmented ? readSegments : readChunks)(
        file, offset, size, [&](ByteView chunk, bool last) {
            return staged.write(last ? cipher.finish(chunk) : cipher.update(chunk));
        });
}

}  // namespace components::toolkit
