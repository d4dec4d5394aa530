// Sig documents: a content, its file name and time, and a detached SignedData over the content.
// Like formats.h, this header holds neither the PKI toolkit's names nor OpenSSL's. Every failure is
// a components::Failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "components/toolkit/cms_signing.h"
#include "components/toolkit/cms_verifying.h"
#include "platform/bytes.h"

namespace components::toolkit {

using platform::Bytes;
using platform::ByteView;

/// A sig document: the content, its file name and time, and a detached SignedData over the content.
struct SigDocument {
    Bytes content;
    std::string fileName;
    std::string modificationTime;  // "yyyy-MM-dd HH:mm:ss".
    std::vector<FoundSigner> signers;
};
Bytes makeSigDocument(ByteView content, const std::string& fileName, const std::string& time,
                      const Signer& signer, const SigningSettings& settings,
                      const Bytes* earlier = nullptr);
/// Verifies every signature.
SigDocument readSigDocument(ByteView stored);

/// makeSigDocument() of `size` bytes of the file at `path` from `offset`, which are read in chunks
/// and never held: the document is `head` and the bytes (`tail` is empty). With
/// `earlierSignedData`, the SignedData of a document over the same bytes, the new signer joins its
/// signers.
MessageAround sigDocumentAround(const std::string& path, uint64_t offset, uint64_t size,
                                const std::string& fileName, const std::string& time,
                                const Signer& signer, const SigningSettings& settings,
                                const Bytes* earlierSignedData = nullptr);

/// A stored sig document in a file whose content is its last element, a definite-length OCTET
/// STRING: all of readSigDocument() but the content, and where the content lies, which is never
/// held. Nothing when the file has another form, which is for readSigDocument() to read whole.
struct SigFile {
    SigDocument document;
    Bytes signedData;
    uint64_t contentOffset = 0;
    uint64_t contentSize = 0;
};
/// Without `verify`, the signatures are left for sigDocumentAround() to check.
std::optional<SigFile> readSigDocumentFile(const std::string& path, bool verify);

}  // namespace components::toolkit
