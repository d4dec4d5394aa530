// CMS SignedData (RFC 5652) of a subscriber's credential, whose key signs wherever it lies. Like
// formats.h, this header holds neither the PKI toolkit's names nor OpenSSL's. Every failure is a
// components::Failure.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/bytes.h"

namespace components {
class Credential;
}  // namespace components

namespace components::toolkit {

using platform::Bytes;
using platform::ByteView;

struct Signer {
    Bytes certificate;
    /// Signs with RSASSA-PKCS1-v1_5 over the finished SHA-256 digest.
    std::shared_ptr<const Credential> credential;
};

struct SigningSettings {
    bool includeContent = true;
    bool signingTime = true;
    /// The signer's CA certificates up to the root, as far as the installed CA list has them.
    bool includeCertificatePath = false;
    /// The CRL of the signer's issuer, which must clear the signer.
    bool includeCrl = false;
    /// A time-stamp authority (RFC 3161) that stamps the signature value, or empty for none.
    std::string timeStampUrl = {};
};

/// A ContentInfo of SignedData. With `earlier`, a message whose content it carries or that
/// `content` gives, the new signer joins those of `earlier`.
Bytes signContent(ByteView content, const Signer& signer, const SigningSettings& settings,
                  const Bytes* earlier = nullptr);

/// A message around a content that is read from its file in chunks and never held: the message is
/// `head`, the content's bytes and `tail`, the same bytes that signContent() makes of it.
struct MessageAround {
    Bytes head;
    Bytes tail;
};
/// signContent() of the first `size` bytes of the file, which must not change until they are
/// written between the parts.
MessageAround signFileContent(const std::string& path, uint64_t size, const Signer& signer,
                              const SigningSettings& settings);

/// signContent() with `earlier`, for a DER SignedData file that carries its content as one
/// definite-length OCTET STRING, which is read in chunks and never held: the message is `head`,
/// the content's bytes from `contentOffset` and `tail`. Nothing when the file has another form,
/// which is for signContent() to read whole.
struct SignedFileAround {
    MessageAround message;
    uint64_t contentOffset = 0;
    uint64_t contentSize = 0;
};
std::optional<SignedFileAround> addSignerToFile(const std::string& path, const Signer& signer,
                                                const SigningSettings& settings);

/// The message of a certificate login: the session, the key's identity random, the identity
/// number and the application's data, in DER.
Bytes loginMessage(ByteView sessionId, ByteView random, ByteView identityNumber, ByteView userData);

}  // namespace components::toolkit
