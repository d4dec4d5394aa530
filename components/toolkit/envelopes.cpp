#include "components/toolkit/envelopes.h"

#include "components/toolkit/der_heads.h"
#include "components/toolkit/pki_calls.h"
#include "components/toolkit/qm_toolkit.h"
#include "pkitoolkit/src/pkcs/cms/enveloped_data.h"
#include "pkitoolkit/src/x509/codes.h"

namespace components::toolkit {

namespace {

AlgorithmType envelopeAlgorithm(CipherChoice cipher) {
    // CMS names its content ciphers with the mode: these two are CBC.
    if (cipher.mode != kModeCbc ||
        (cipher.algorithm != kCipherSeed && cipher.algorithm != kCipherTripleDes)) {
        fail(kUnsupportedAlgorithm);
    }
    return cipher.algorithm == kCipherSeed ? kAlgSeedCbc : kAlgTripleDesCbc;
}

/// A message to the one recipient, whose content the cipher is to seal.
void addressEnvelope(CMSEnvelopedData& message, AlgorithmType algorithm,
                     ByteView recipientCertificate) {
    message.setMakeContentInfoType(true);
    message.setContentEncryptionAlgorithm(algorithm);
    translated(kBadRecipient, [&] { message.addRecipientByCert(ByteArray(recipientCertificate)); });
}

}  // namespace

Bytes envelope(ByteView content, ByteView recipientCertificate, CipherChoice cipher) {
    const AlgorithmType algorithm = envelopeAlgorithm(cipher);
    return translated(kEnvelopingFailed, [&] {
        CMSEnvelopedData message;
        addressEnvelope(message, algorithm, recipientCertificate);
        message.setContent(ByteArray(content), nullptr, true);
        ByteArray out;
        message.envelop(&out);
        return bytesOf(out);
    });
}

EnvelopeAround envelopeAround(uint64_t size, ByteView recipientCertificate, CipherChoice cipher) {
    const AlgorithmType algorithm = envelopeAlgorithm(cipher);
    return translated(kEnvelopingFailed, [&] {
        CMSEnvelopedData message;
        addressEnvelope(message, algorithm, recipientCertificate);
        ByteArray head;
        ByteArray tail;
        message.envelopAround(size, &head, &tail);
        ByteArray key;
        ByteArray iv;
        message.getContentEncryptionKey(&key, &iv);
        return EnvelopeAround{{bytesOf(head), bytesOf(tail)},
                              platform::SecretBytes(key.begin(), key.end()),
                              bytesOf(iv)};
    });
}

namespace {

/// Finds the recipient's content key, and the cipher and IV that go with it.
OpenedEnvelope recoverKey(CMSEnvelopedData& decoded, ByteView recipientCertificate,
                          const DecryptKey& decrypt) {
    const ByteArray certificate(recipientCertificate);
    ByteArray encryptedKey;
    try {
        decoded.getEncryptedKey(certificate, &encryptedKey);
    } catch (const PKIException& error) {
        // A key transported otherwise than with PKCS #1 v1.5, or a kind of recipient not offered.
        if (error.getErrorCode() == pkitoolkit::kNotSupported) {
            fail(kUnsupportedAlgorithm, error.what());
        }
        throw;
    }
    require(!encryptedKey.isEmpty(), kNotForThisKey);
    // SEED-CBC (RFC 4269) or DES-EDE3-CBC (RFC 3370); an envelope for this key under another
    // cipher, such as AES or ARIA, is not offered, and its key is not decrypted.
    const std::string oid = decoded.getContentEncryptionAlgorithmOID();
    constexpr std::string_view kSeedCbc = "1.2.410.200004.1.4";
    constexpr std::string_view kTripleDesCbc = "1.2.840.113549.3.7";
    require(oid == kSeedCbc || oid == kTripleDesCbc, kUnsupportedAlgorithm, "content cipher");
    const auto contentKey = decrypt(encryptedKey.view());
    require(contentKey.has_value(), kNotForThisKey);
    decoded.setRecipientIdentifierAndConEncKey(certificate, ByteArray(ByteView(*contentKey)));
    OpenedEnvelope opened;
    ByteArray key;
    ByteArray iv;
    decoded.getContentEncryptionKey(&key, &iv);
    opened.key = platform::SecretBytes(key.begin(), key.end());
    opened.iv = bytesOf(iv);
    opened.cipher = {oid == kSeedCbc ? kCipherSeed : kCipherTripleDes, kModeCbc};
    return opened;
}

}  // namespace

OpenedEnvelope openEnvelope(ByteView message, ByteView recipientCertificate,
                            const DecryptKey& decrypt) {
    CMSEnvelopedData decoded;
    translated(kMalformedMessage, [&] { decoded.decode(ByteArray(message)); });
    return translated(kNotForThisKey, [&] {
        OpenedEnvelope opened = recoverKey(decoded, recipientCertificate, decrypt);
        ByteArray content;
        decoded.getContent(&content);
        opened.content = platform::SecretBytes(content.begin(), content.end());
        return opened;
    });
}

namespace {

/// A DER EnvelopedData file with its ciphertext as one definite-length encryptedContent, or with
/// `segmented` a BER one with it as the segments of an indefinite-length one: the message with an
/// empty encryptedContent, and where the ciphertext lies.
struct EnvelopeParts {
    Bytes message;
    uint64_t offset = 0;
    uint64_t size = 0;
    bool segmented = false;
};

/// The same message with an empty encryptedContent, which the file's ciphertext stands in for.
Bytes envelopeWithoutContent(const MessageStart& start, ByteView originator, ByteView recipients,
                             ByteView contentType, ByteView algorithm, ByteView afterContent) {
    Bytes encryption(contentType.begin(), contentType.end());
    append(encryption, algorithm);
    appendElement(encryption, 0x80, {});
    Bytes body(start.version.begin(), start.version.end());
    append(body, originator);
    append(body, recipients);
    appendElement(body, 0x30, encryption);
    append(body, afterContent);
    return contentInfo(start.type, body);
}

std::optional<EnvelopeParts> envelopeParts(const std::string& path) {
    FileHead file(path, kLargestHead);
    HeadReader reader(file.bytes(), file.size());
    const auto start = messageStart(reader, kEnvelopedDataType);
    if (!start) {
        return std::nullopt;
    }
    const auto originator =
        reader.at(0xA0) ? reader.whole(0xA0) : std::optional<ByteView>(ByteView());
    const auto recipients = reader.whole(0x31);
    const auto encrypted = reader.next(0x30);
    const auto contentType = reader.whole(0x06);
    const auto algorithm = reader.whole(0x30);
    const auto ciphertext = reader.next(0x80);
    if (!originator || !recipients || !encrypted || !contentType || !algorithm || !ciphertext ||
        ciphertext->end != encrypted->end || file.size() - encrypted->end > kLargestTail) {
        return std::nullopt;
    }
    // Unprotected attributes, if any, follow.
    return EnvelopeParts{envelopeWithoutContent(*start, *originator, *recipients, *contentType,
                                                *algorithm, file.rest(encrypted->end)),
                         ciphertext->content, ciphertext->end - ciphertext->content};
}

/// An EnvelopedData file of indefinite lengths, as streaming writers make it (`openssl cms -encrypt
/// -stream`): its ciphertext the segments of a constructed encryptedContent.
std::optional<EnvelopeParts> segmentedEnvelopeParts(const std::string& path) {
    FileHead file(path, kLargestHead);
    HeadReader reader(file.bytes(), file.size());
    if (!reader.openIndefinite(0x30)) {
        return std::nullopt;
    }
    const auto type = reader.whole(0x06);
    if (!type || platform::asText(*type) != platform::asText(kEnvelopedDataType) ||
        !reader.openIndefinite(0xA0) || !reader.openIndefinite(0x30)) {
        return std::nullopt;
    }
    const auto version = reader.whole(0x02);
    const auto originator =
        reader.at(0xA0) ? reader.whole(0xA0) : std::optional<ByteView>(ByteView());
    const auto recipients = reader.whole(0x31);
    if (!version || !originator || !recipients || !reader.openIndefinite(0x30)) {
        return std::nullopt;
    }
    const auto contentType = reader.whole(0x06);
    const auto algorithm = reader.whole(0x30);
    if (!contentType || !algorithm || !reader.openIndefinite(0xA0)) {
        return std::nullopt;
    }
    const uint64_t first = reader.position();
    const auto end = segmentsEnd(path, first, file.size());
    if (!end || file.size() - *end > kLargestTail) {
        return std::nullopt;
    }
    // The encryptedContent and the EncryptedContentInfo end.
    const auto fields = fieldsAfterSegments(file.rest(*end), 2);
    if (!fields) {
        return std::nullopt;
    }
    return EnvelopeParts{envelopeWithoutContent({*type, *version}, *originator, *recipients,
                                                *contentType, *algorithm, *fields),
                         first, *end - first, true};
}

}  // namespace

std::optional<EnvelopeFile> openEnvelopeFile(const std::string& path, ByteView recipientCertificate,
                                             const DecryptKey& decrypt) {
    auto parts = envelopeParts(path);
    if (!parts) {
        parts = segmentedEnvelopeParts(path);
    }
    if (!parts) {
        return std::nullopt;
    }
    CMSEnvelopedData decoded;
    translated(kMalformedMessage, [&] { decoded.decode(ByteArray(ByteView(parts->message))); });
    return translated(kNotForThisKey, [&] {
        EnvelopeFile found;
        found.opened = recoverKey(decoded, recipientCertificate, decrypt);
        found.ciphertextOffset = parts->offset;
        found.ciphertextSize = parts->size;
        found.segmented = parts->segmented;
        return found;
    });
}

}  // namespace components::toolkit
