#include <sys/stat.h>

#include <chrono>
#include <string>

#include "components/toolkit/qm_toolkit.h"
#include "components/toolkit/session_state.h"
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

void Session::makeSigData(Text content, Text fileName, Text time) {
    // A document needs a time, and a page that gives none means now.
    const std::string given =
        time.empty() ? timeText(std::chrono::system_clock::to_time_t(platform::clock().now()))
                     : std::string(time);
    product = toBase64(makeSigDocument(bytesOfText(content), baseName(fileName), given,
                                       state_->signer(), state_->signing));
}

void Session::makeSigFile(Text contentFile, Text sigFile) {
    const platform::Path path = pagePath(contentFile);
    const StreamedFile content = streamedPageFile(contentFile);
    if (content.size == 0) {
        product =
            state_->outputs.write(sigFile,
                                  makeSigDocument({}, baseName(contentFile), modificationTime(path),
                                                  state_->signer(), state_->signing),
                                  contentFile);
        return;
    }
    const MessageAround document = whileUnchanged(content, [&] {
        return sigDocumentAround(content.opened(), 0, content.size, baseName(contentFile),
                                 timeText(content.before.st_mtime), state_->signer(),
                                 state_->signing);
    });
    product = state_->outputs.write(sigFile, filledAround(document, content, 0, content.size),
                                    contentFile);
}

void Session::addSignToSigData(Text sigData) {
    const SigDocument earlier = readSig(decoded(sigData));
    const Bytes stored = decoded(sigData);
    product = toBase64(makeSigDocument(earlier.content, earlier.fileName, earlier.modificationTime,
                                       state_->signer(), state_->signing, &stored));
}

void Session::addSignToSigFile(Text sigFile, Text newSigFile) {
    const StreamedFile file = streamedPageFile(sigFile);
    if (const auto found = readSigDocumentFile(file.opened(), false)) {
        const MessageAround document = whileUnchanged(file, [&] {
            return sigDocumentAround(file.opened(), found->contentOffset, found->contentSize,
                                     baseName(found->document.fileName),
                                     found->document.modificationTime, state_->signer(),
                                     state_->signing, &found->signedData);
        });
        product = state_->outputs.write(
            newSigFile, filledAround(document, file, found->contentOffset, found->contentSize),
            sigFile);
        return;
    }
    const Bytes stored = readPageFile(sigFile);
    const SigDocument earlier = readSig(stored);
    product = state_->outputs.write(
        newSigFile,
        makeSigDocument(earlier.content, earlier.fileName, earlier.modificationTime,
                        state_->signer(), state_->signing, &stored),
        sigFile);
}

void Session::verifySigData(Text sigData, Text contentFolder) {
    state_->signers.clear();
    state_->sig.reset();
    SigDocument read = readSig(decoded(sigData));
    state_->requireCleared(read.signers);
    if (!contentFolder.empty()) {
        product =
            state_->outputs.write(std::string(contentFolder) + "/" + read.fileName, read.content);
    }
    state_->signers = read.signers;
    state_->sig = std::move(read);
}

void Session::verifySigFile(Text sigFile, Text contentFolder) {
    state_->signers.clear();
    state_->sig.reset();
    const StreamedFile file = streamedPageFile(sigFile);
    if (auto found =
            whileUnchanged(file, [&] { return readSigDocumentFile(file.opened(), true); })) {
        // The content is answered too, and so held once, within the limit of a file read whole.
        if (found->contentSize > kLargestFile) {
            throw Failure(kFileNotRead);
        }
        SigDocument& read = found->document;
        read.fileName = baseName(read.fileName);
        state_->requireCleared(read.signers);
        if (!contentFolder.empty()) {
            product = state_->outputs.write(std::string(contentFolder) + "/" + read.fileName,
                                            [&](platform::StagedFile& staged) {
                                                return copyInto(staged, file, found->contentOffset,
                                                                found->contentSize);
                                            });
        }
        read.content.reserve(static_cast<size_t>(found->contentSize));
        // The taker fails never; a read that fails throws.
        static_cast<void>(
            readChunks(file, found->contentOffset, found->contentSize, [&](ByteView chunk, bool) {
                read.content.insert(read.content.end(), chunk.begin(), chunk.end());
                return std::error_code();
            }));
        state_->signers = read.signers;
        state_->sig = std::move(read);
        return;
    }
    const Bytes stored = readPageFile(sigFile);
    verifySigData(toBase64(stored), contentFolder);
}

void Session::sigItem(int32_t item) {
    if (!state_->sig) {
        fail(kNoSuchItem);
    }
    switch (item) {
        case kSigFileName:
            product = state_->sig->fileName;
            return;
        case kSigModificationTime:
            product = state_->sig->modificationTime;
            return;
        case kSigContent:
            product = textOf(state_->sig->content);
            return;
        default:
            fail(kNoSuchItem);
    }
}

}  // namespace components::toolkit
