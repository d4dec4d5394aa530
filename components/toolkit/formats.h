// The standard forms of the toolkit's products, made and read by the PKI toolkit: CMS SignedData
// and EnvelopedData (RFC 5652), digests, block ciphers and sig documents. Keys stay where they are:
// a signature or a key transport is asked of a callback.
//
// This header is the wall between the PKI toolkit and OpenSSL, whose names clash: it holds
// neither. Every failure is a components::Failure.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/secret.h"

namespace components::toolkit {

using platform::Bytes;
using platform::ByteView;

/// RSASSA-PKCS1-v1_5 over a finished SHA-256 digest.
using SignDigest = std::function<Bytes(ByteView digest)>;
/// RSAES-PKCS1-v1_5 decryption; nothing for a block that does not decrypt.
using DecryptKey = std::function<std::optional<platform::SecretBytes>(ByteView block)>;

struct Signer {
    Bytes certificate;
    SignDigest sign;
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

/// Hands the contents of each segment of a constructed OCTET STRING that fill `size` bytes of the
/// open file from `offset` to `take`, as their offset and size; a segment of another form, or
/// one past those bytes, fails as not read.
void forEachSegment(int descriptor, uint64_t offset, uint64_t size,
                    const std::function<void(uint64_t offset, uint64_t size)>& take);

/// The cipher of an envelope or of symmetric encryption.
struct CipherChoice {
    int algorithm = 2;  // Triple DES.
    int mode = 2;       // CBC.
};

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

/// A block cipher in CBC with PKCS #7 padding over a message that comes in parts. Every part but
/// the last is a whole number of blocks; the last is padded, or has its padding checked and taken
/// off. A failure is `failure`.
class ChunkCipher {
public:
    ChunkCipher(CipherChoice cipher, ByteView key, ByteView iv, bool encrypt, int failure);
    ~ChunkCipher();
    ChunkCipher(const ChunkCipher&) = delete;
    ChunkCipher& operator=(const ChunkCipher&) = delete;

    platform::SecretBytes update(ByteView blocks);
    platform::SecretBytes finish(ByteView last);

private:
    struct State;
    std::unique_ptr<State> state_;
};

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

/// Encrypts or decrypts with PKCS #7 padding (none in the stream modes CFB and OFB).
Bytes runCipher(CipherChoice cipher, ByteView key, ByteView iv, ByteView data, bool encrypt);
/// The sizes of key and IV for the cipher.
size_t keySize(CipherChoice cipher);
size_t ivSize(CipherChoice cipher);

/// `algorithm` is the number of the interface's ToolkitHash.
Bytes digest(int algorithm, ByteView data);
Bytes fileDigest(int algorithm, const std::string& path);
Bytes randomBytes(size_t count);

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

/// The message of a certificate login: the session, the key's identity random, the identity
/// number and the application's data, in DER.
Bytes loginMessage(ByteView sessionId, ByteView random, ByteView identityNumber, ByteView userData);

/// What GetDataFromLDAP() reads of an entry.
enum DirectoryItem : int {
    kSigningCertificate = 1,
    kKeyManagementCertificate = 2,
    kUserCertificate = 3,
    kCaCertificate = 4,
    kRevocationList = 5,
    kAuthorityRevocationList = 6,
};
/// One value of the entry that "ldap://host:port/DN" names.
Bytes directoryValue(std::string_view url, int item);

/// Quiets the PKI toolkit's own log, which would otherwise write to the agent's console.
void quietToolkitLog();

}  // namespace components::toolkit

namespace components::toolkit {

/// What a validation found: status 0, or kRevoked with the time of revocation as `text`, or
/// another status with the reason.
struct Finding {
    int16_t status = 0;
    std::string text;
};
/// The link to a CA of the installed CA list, the validity and the revocation lists.
Finding validateCertificate(ByteView certificate);
/// The link to a CA of the installed CA list, and the lists asked for: the CRL of the issuer, the
/// ARL of the root.
Finding checkRevocation(ByteView certificate, bool crl, bool arl);

}  // namespace components::toolkit
