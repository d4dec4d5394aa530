// What the three CMS message types share: signers, recipients and encrypted content (RFC 5652,
// RFC 2315). Each part is built in two steps where a private key takes part, so that the key may
// be on a token. Failures are kit::Errors.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "keystead/kit/certificate.h"
#include "keystead/kit/cipher.h"
#include "keystead/kit/der.h"

namespace keystead::kit {

// Whether a message stands alone or inside a ContentInfo. Readers take both.
enum class Framing { Bare, ContentInfo };

// One signature in the making: sign `bytesToSign()` with `digest()` and hand the result back.
class PendingSigner {
public:
    // `attributes` (DER Attributes) are signed together with the content type and the message
    // digest; with std::nullopt the content itself is signed, and must outlive this object.
    PendingSigner(Certificate certificate, Digest digest, Oid contentType, ByteView content,
                  std::optional<std::vector<ByteString>> attributes);

    const Certificate& certificate() const { return certificate_; }
    Digest digest() const { return digest_; }
    ByteView bytesToSign() const { return attributes_.empty() ? content_ : signedSet_.view(); }
    // Signs, and refuses a key that is not the certificate's.
    ByteString signWith(const PrivateKey& key) const;
    // The DER SignerInfo.
    ByteString compose(ByteView signature) const;

private:
    Certificate certificate_;
    Digest digest_;
    ByteView content_;
    std::vector<ByteString> attributes_;
    ByteString signedSet_;  // The SET of the attributes.
};

// A signer whose signature has been verified. Its certificate has not been validated.
struct Signer {
    Certificate certificate;
    Digest digest;
    std::vector<der::Attribute> signedAttributes;

    // The first value of a signed attribute.
    std::optional<ByteView> attribute(Oid type) const;
    std::optional<int64_t> signingTime() const;
};

// The certificates that may be a signer's, found by what a SignerInfo names: the first of them
// that fits, in a time that does not grow with their number, as a message may hold many signers
// and many certificates.
class SignerCertificates {
public:
    explicit SignerCertificates(std::vector<Certificate> candidates);

    // Fails with NoSignerCertificate when none fits the DER SignerIdentifier.
    const Certificate& find(ByteView identifier) const;

private:
    std::vector<Certificate> candidates_;
    // The positions of the candidates by their serial number and issuer, and by their key ID.
    std::multimap<std::string, size_t> positions_;
    // Those whose issuer cannot be hashed, which are compared one by one.
    std::vector<size_t> unhashed_;
};

// Verifies one DER SignerInfo with its certificate among `candidates`. `signatureKey` decrypts the
// signature of a SignedAndEnvelopedData.
Signer verifySigner(ByteView signerInfo, const SignerCertificates& candidates, Oid contentType,
                    ByteView content, const CipherKey* signatureKey = nullptr);

// The X.509 certificates among the DER elements of a CertificateSet.
std::vector<Certificate> certificatesAmong(std::span<const ByteString> elements);

// The DER KeyTransRecipientInfo that hands `key` to the holder of an RSA certificate. Fails with
// BadRecipientCertificate.
ByteString makeRecipientInfo(const Certificate& recipient, ByteView key);

// The encrypted half of a received message.
struct SealedContent {
    std::vector<ByteString> recipientInfos;
    std::string contentType;
    CipherParameters parameters;
    ByteString cipherText;

    // The content key as it was encrypted for `recipient`; NotARecipient when it was not.
    ByteString encryptedKey(const Certificate& recipient) const;
    // From the decrypted content key; KeyNotRecovered when it cannot be the cipher's.
    CipherKey contentKey(ByteView decryptedKey) const;
    // Both steps, with a DER PrivateKeyInfo; also fails with BadPrivateKey.
    CipherKey recoverKey(const Certificate& recipient, ByteView privateKey) const;
};

}  // namespace keystead::kit
