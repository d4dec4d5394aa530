// CMS EnvelopedData (RFC 5652) to one recipient, and opened with a key that is held elsewhere: the
// key transport is asked of a callback. Like formats.h, this header holds neither the PKI toolkit's
// names nor OpenSSL's. Every failure is a components::Failure.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "components/toolkit/ciphers.h"
#include "components/toolkit/cms_signing.h"
#include "platform/bytes.h"
#include "platform/secret.h"

namespace components::toolkit {

using platform::Bytes;
using platform::ByteView;

/// RSAES-PKCS1-v1_5 decryption; nothing for a block that does not decrypt.
using DecryptKey = std::function<std::optional<platform::SecretBytes>(ByteView block)>;

Bytes envelope(ByteView content, ByteView recipientCertificate, CipherChoice cipher);

/// An envelope around a content of `size` bytes that is read from its file in chunks and never
/// held: the message is `head`, the content run through a ChunkCipher of `cipher` under `key` and
/// `iv`, and `tail`, the same bytes that envelope() makes of it.
struct EnvelopeAround {
    MessageAround message;
    platform::SecretBytes key;
    Bytes iv;
};
EnvelopeAround envelopeAround(uint64_t size, ByteView recipientCertificate, CipherChoice cipher);

struct OpenedEnvelope {
    platform::SecretBytes content;
    platform::SecretBytes key;
    Bytes iv;
    CipherChoice cipher;
};
OpenedEnvelope openEnvelope(ByteView message, ByteView recipientCertificate,
                            const DecryptKey& decrypt);

/// A DER EnvelopedData file that carries its ciphertext as one definite-length encryptedContent:
/// the content key (`opened` without its content), and where the ciphertext lies, which is never
/// held. Besides DER, a file of indefinite lengths whose ciphertext is the segments of a
/// constructed encryptedContent, as streaming writers make it. Nothing when the file has another
/// form, which is for openEnvelope() to read whole.
struct EnvelopeFile {
    OpenedEnvelope opened;
    uint64_t ciphertextOffset = 0;
    uint64_t ciphertextSize = 0;
    /// The bytes are segments (see forEachSegment), whose contents are the ciphertext.
    bool segmented = false;
};
std::optional<EnvelopeFile> openEnvelopeFile(const std::string& path, ByteView recipientCertificate,
                                             const DecryptKey& decrypt);

}  // namespace components::toolkit
