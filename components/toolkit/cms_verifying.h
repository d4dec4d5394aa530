// The signers of a CMS SignedData (RFC 5652), each signature checked. Like formats.h, this header
// holds neither the PKI toolkit's names nor OpenSSL's. Every failure is a components::Failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace components::toolkit {

using platform::Bytes;
using platform::ByteView;

/// What a signer's time-stamp token says.
struct TimeStamp {
    std::string serverDn;
    std::string genTime;
    std::string serialNumber;
};

struct FoundSigner {
    std::string subjectDn;
    Bytes certificate;
    std::string signingTime;
    /// Only a token that stamps this signer's signature, of an authority that is trusted.
    std::optional<TimeStamp> timeStamp;
};

struct VerifiedMessage {
    Bytes content;
    std::vector<FoundSigner> signers;
};

/// Checks every signature; `detached` is the content of a message that carries none. A message
/// without signers, or one with a signer whose signature does not hold, fails.
VerifiedMessage verifySigned(ByteView message, ByteView detached = {});

/// As verifySigned(), with the first `size` bytes of the file at `path` as the detached content,
/// which are read in chunks and never held: `content` is empty unless the message carries one,
/// which wins over the file.
VerifiedMessage verifySignedWithFile(ByteView message, const std::string& path, uint64_t size);

/// A DER SignedData file that carries its content as one definite-length OCTET STRING: its
/// signers, and where the content lies, which is never held.
struct VerifiedFile {
    std::vector<FoundSigner> signers;
    uint64_t contentOffset = 0;
    uint64_t contentSize = 0;
    /// The bytes are the segments of a constructed OCTET STRING, whose contents are the content.
    bool segmented = false;
};
/// As verifySigned() of the file; nothing when the file has another form, which is for
/// verifySigned() to read whole. Besides DER, a file of indefinite lengths whose content is the
/// segments of a constructed OCTET STRING, as streaming writers make it, is read in chunks too.
std::optional<VerifiedFile> verifySignedFile(const std::string& path);

}  // namespace components::toolkit
