// The encodings of the three CMS message types, for the kit's own use. OpenSSL's CMS calls know
// neither bare structures nor the national algorithms, and its templates sort the signers, so the
// kit has templates of its own. Readers take BER, bare or inside a ContentInfo.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "keystead/kit/cms_parts.h"

namespace keystead::kit::cms {

// The DER elements of the sets around the signed content, in the message's order.
struct Signatures {
    std::vector<ByteString> digestAlgorithms;
    std::vector<ByteString> certificates;
    std::vector<ByteString> crls;
    std::vector<ByteString> signerInfos;

    // Both leave out what is there already.
    void addCertificate(const Certificate& certificate);
    void addSigner(const PendingSigner& signer, ByteView signature);

    ByteString encodeDigestAlgorithms() const;
    // The certificates, CRLs and SignerInfos that end a message.
    ByteString encodeTail() const;
};

struct SignedData {
    int64_t version = 1;
    std::string contentType;
    std::optional<ByteString> content;
    // PKCS #7 lets content of other types than data stand without an OCTET STRING around it.
    bool unwrappedContent = false;
    Signatures signatures;
};

struct SignedAndEnvelopedData {
    SealedContent sealed;
    Signatures signatures;
};

struct SignerInfo {
    ByteString identifier;
    std::string digestAlgorithm;
    std::optional<std::vector<ByteString>> signedAttributes;
    std::string signatureAlgorithm;
    ByteString signature;
};

// A SignerInfo of version 1 from encodings; no attributes are signed when there are none. OpenSSL
// puts the attributes in DER order.
ByteString encodeSignerInfo(ByteView identifier, ByteView digestAlgorithm,
                            std::span<const ByteString> signedAttributes,
                            ByteView signatureAlgorithm, ByteView signature);

SignedData readSignedData(ByteView encoding);
SealedContent readEnvelopedData(ByteView encoding);
SignedAndEnvelopedData readSignedAndEnvelopedData(ByteView encoding);
SignerInfo readSignerInfo(ByteView encoding);

// Whether a DER SignerIdentifier or RecipientIdentifier names the certificate.
bool identifies(ByteView identifier, const Certificate& certificate);

// An EncryptedContentInfo around `cipherText`, which must outlive the result.
der::Nest encryptedContentInfo(Oid contentType, const CipherKey& key, ByteView cipherText);
ByteString frame(der::Nest message, Oid type, Framing framing);

}  // namespace keystead::kit::cms
