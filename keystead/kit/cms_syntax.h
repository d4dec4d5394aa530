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

// The content of a message, and its sets, are written in their order; the digest algorithms are
// put in DER's. The content and the cipher-text are not copied but into the encoding.
ByteString encodeSignedData(const SignedData& message, Framing framing, bool withContent);

struct Sealing {
    std::string_view contentType;
    const CipherKey& key;
    ByteView cipherText;
    std::span<const ByteString> recipientInfos;
};
ByteString encodeEnvelopedData(const Sealing& sealing, Framing framing);
ByteString encodeSignedAndEnvelopedData(const Sealing& sealing, const Signatures& signatures,
                                        Framing framing);

}  // namespace keystead::kit::cms
