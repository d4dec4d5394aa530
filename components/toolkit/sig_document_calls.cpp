#include <sys/stat.h>

#include <chrono>
#include <string>

#include "components/toolkit/qm_toolkit.h"
#include "components/toolkit/session.h"
#include "components/toolkit/toolkit.h"
#include "platform/clock.h"

namespace components::toolkit {

namespace {

std::string modificationTime(const platform::Path& file) {
    struct stat status = {};
    if (stat(file.c_str(), &status) != 0) {
        throw Failure(kFileNotRead);
    }
    return timeText(status.st_mtime);
}

/// Only the base name counts: a sig document may come from anyone.
std::string baseName(std::string_view name) {
    const size_t slash = name.find_last_of("/\\");
    std::string base(slash == std::string_view::npos ? name : name.substr(slash + 1));
    if (base.empty() || base == "." || base == "..") {
        fail(kMalformedMessage, "file name");
    }
    return base;
}

/// A sig document with the base name alone, as it is answered and signed anew.
SigDocument readSig(ByteView stored) {
    SigDocument read = readSigDocument(stored);
    read.fileName = baseName(read.fileName);
    return read;
}

}  // namespace

HResult Toolkit::MakeSigData(Text content, Text fileName, Text time, Status* status) {
    return step(status, [&](Session& s) {
        // A document needs a time, and a page that gives none means now.
        const std::string given =
            time.empty() ? timeText(std::chrono::system_clock::to_time_t(platform::clock().now()))
                         : std::string(time);
        s.product = toBase64(makeSigDocument(bytesOfText(content), baseName(fileName), given,
                                             s.signer(), s.signing));
    });
}

HResult Toolkit::MakeSigFile(Text contentFile, Text sigFile, Status* status) {
    return step(status, [&](Session& s) {
        const platform::Path path = pagePath(contentFile);
        const StreamedFile content = streamedPageFile(contentFile);
        if (content.size == 0) {
            s.product =
                s.outputs.write(sigFile,
                                makeSigDocument({}, baseName(contentFile), modificationTime(path),
                                                s.signer(), s.signing),
                                contentFile);
            return;
        }
        const MessageAround document = whileUnchanged(content, [&] {
            return sigDocumentAround(content.opened(), 0, content.size, baseName(contentFile),
                                     timeText(content.before.st_mtime), s.signer(), s.signing);
        });
        s.product =
            s.outputs.write(sigFile, filledAround(document, content, 0, content.size), contentFile);
    });
}

HResult Toolkit::AddSignInSigData(Text sigData, Status* status) {
    return step(status, [&](Session& s) {
        const SigDocument earlier = readSig(decoded(sigData));
        const Bytes stored = decoded(sigData);
        s.product =
            toBase64(makeSigDocument(earlier.content, earlier.fileName, earlier.modificationTime,
                                     s.signer(), s.signing, &stored));
    });
}

HResult Toolkit::AddSignInSigFile(Text sigFile, Text newSigFile, Status* status) {
    return step(status, [&](Session& s) {
        const StreamedFile file = streamedPageFile(sigFile);
        if (const auto found = readSigDocumentFile(file.opened(), false)) {
            const MessageAround document = whileUnchanged(file, [&] {
                return sigDocumentAround(file.opened(), found->contentOffset, found->contentSize,
                                         baseName(found->document.fileName),
                                         found->document.modificationTime, s.signer(), s.signing,
                                         &found->signedData);
            });
            s.product = s.outputs.write(
                newSigFile, filledAround(document, file, found->contentOffset, found->contentSize),
                sigFile);
            return;
        }
        const Bytes stored = readPageFile(sigFile);
        const SigDocument earlier = readSig(stored);
        s.product = s.outputs.write(
            newSigFile,
            makeSigDocument(earlier.content, earlier.fileName, earlier.modificationTime, s.signer(),
                            s.signing, &stored),
            sigFile);
    });
}

namespace {

void verifySigData(Session& s, std::string_view sigData, std::string_view contentFolder) {
    s.signers.clear();
    s.sig.reset();
    SigDocument read = readSig(decoded(sigData));
    s.requireCleared(read.signers);
    if (!contentFolder.empty()) {
        s.product = s.outputs.write(std::string(contentFolder) + "/" + read.fileName, read.content);
    }
    s.signers = read.signers;
    s.sig = std::move(read);
}

}  // namespace

HResult Toolkit::VerifySigData(Text sigData, Text contentFolder, Status* status) {
    return step(status, [&](Session& s) { verifySigData(s, sigData, contentFolder); });
}

HResult Toolkit::VerifySigFile(Text sigFile, Text contentFolder, Status* status) {
    return step(status, [&](Session& s) {
        s.signers.clear();
        s.sig.reset();
        const StreamedFile file = streamedPageFile(sigFile);
        if (auto found =
                whileUnchanged(file, [&] { return readSigDocumentFile(file.opened(), true); })) {
            // The content is answered too, and so held once, within the limit of a file read whole.
            if (found->contentSize > kLargestFile) {
                throw Failure(kFileNotRead);
            }
            SigDocument& read = found->document;
            read.fileName = baseName(read.fileName);
            s.requireCleared(read.signers);
            if (!contentFolder.empty()) {
                s.product = s.outputs.write(std::string(contentFolder) + "/" + read.fileName,
                                            [&](platform::StagedFile& staged) {
                                                return copyInto(staged, file, found->contentOffset,
                                                                found->contentSize);
                                            });
            }
            read.content.reserve(static_cast<size_t>(found->contentSize));
            // The taker fails never; a read that fails throws.
            static_cast<void>(readChunks(
                file, found->contentOffset, found->contentSize, [&](ByteView chunk, bool) {
                    read.content.insert(read.content.end(), chunk.begin(), chunk.end());
                    return std::error_code();
                }));
            s.signers = read.signers;
            s.sig = std::move(read);
            return;
        }
        const Bytes stored = readPageFile(sigFile);
        verifySigData(s, toBase64(stored), contentFolder);
    });
}

HResult Toolkit::GetSigInfo(int32_t item, Status* status) {
    return step(status, [&](Session& s) {
        if (!s.sig) {
            fail(kNoSuchItem);
        }
        switch (item) {
            case kSigFileName:
                s.product = s.sig->fileName;
                return;
            case kSigModificationTime:
                s.product = s.sig->modificationTime;
                return;
            case kSigContent:
                s.product = textOf(s.sig->content);
                return;
            default:
                fail(kNoSuchItem);
        }
    });
}

}  // namespace components::toolkit
