// The state behind `CMSSignedData` and `SignedReg`, and the work of signing and verifying. Failures
// keep the class with which they were raised.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "pkitoolkit/src/asn1/modules/cms.h"
#include "pkitoolkit/src/pkcs/cms/content.h"
#include "pkitoolkit/src/pkcs/cms/framing.h"
#include "pkitoolkit/src/pkcs/cms/rsa_scheme.h"
#include "pkitoolkit/src/pkcs/cms/signed_data.h"
#include "pkitoolkit/src/util/der.h"

class CMSSD_impl : public LogUtil {
public:
    using Attributes = asn1::List<QMPKI::Attribute>;
    using Content = pkitoolkit::cms::Content;
    using Surrounding = pkitoolkit::Surrounding;

    // RFC 5652 lets an attribute have no values, which the size bound of X.501 would refuse.
    static constexpr pkitoolkit::Coding kCoding = pkitoolkit::Coding::Lenient;

    CMSSD_impl();

    void clear();
    void setContent(Content content, const OssEncOID& type, bool attach);
    void setDigestAlgorithm(const OssEncOID& digest) { digestAlgorithm_ = digest; }
    void setIncludeSignerCert(bool on) { includeSignerCert_ = on; }
    void setSignerIdentifierMode(bool on) { identifyByKeyId_ = on; }
    void setSigningTime(const long long* localSeconds);
    void addSigner(const ByteArray& certificate, const ByteArray& encryptedKey,
                   const char* password, SAME_CERT_CHECK_TYPE check);
    void addSignedAttribute(const OssEncOID& type, const ByteArray& value);
    void addUnsignedAttribute(const OssEncOID& type, const ByteArray& value);
    void addCertificate(const ByteArray& der, SAME_CERT_CHECK_TYPE check);
    void addCertificate(QMPKI::Certificate certificate, SAME_CERT_CHECK_TYPE check);
    void addAllCACertificate(const QMPKI::X509Certificate& certificate, SAME_CERT_CHECK_TYPE check);
    void addCrl(const ByteArray& der);

    ByteArray toBeSigned(bool hash);
    void setSignature(const ByteArray& signature) { externalSignature_.emplace(signature); }
    // Completes the record, with one more SignerInfo for each signer.
    void sign();
    ByteArray encode(bool inContentInfo) const;
    // The message around the content that it carries, which is not in it.
    Surrounding encodeAround(bool inContentInfo) const;

    void decode(platform::ByteView message);
    // A message whose eContent is empty and whose content is `content` instead, or whose detached
    // content it is.
    void decode(platform::ByteView message, Content content);
    // Makes the carried content, or else `detached`, the one that is signed next.
    void loadContent(const Content& detached);
    // `bytes` as a content: the one in hand if they are the same, so that its digests are reused.
    Content contentOf(const ByteArray& bytes) const;
    bool verify(const Content& detached, const ByteArray& certificate, int signer);

    // The record's eContent is empty: its bytes are `carriedContent`.
    const QMPKI::SignedData& record() const { return record_; }
    const std::optional<Content>& carriedContent() const { return carried_; }
    // An index without a signer is 4016.
    const QMPKI::SignerInfo& signerInfo(int index) const;
    // Empty if the message does not carry it.
    ByteArray signerCertificate(int signer) const;

private:
    struct Signer {
        ByteArray certificate;
        ByteArray encryptedKey;
        ByteArray password;
        // Decrypted on first use.
        std::unique_ptr<RSAPrivateKey> key;
        // Decoded on first use: the data to sign and the signature both need it.
        std::shared_ptr<QMPKI::X509Certificate> decoded;
    };

    static const QMPKI::X509Certificate& decodedCertificate(Signer& signer);

    // The carried certificates, each decoded once and found by what a signer names it by: read
    // anew for every signer, a message of many signers and certificates took hours.
    struct CarriedCertificates;
    const CarriedCertificates& carriedCertificates() const;

    const pkitoolkit::cms::RsaScheme& settleAlgorithms(const QMPKI::X509Certificate& certificate);
    Attributes makeSignedAttributes() const;
    QMPKI::SignerInfo makeSignerInfo(Signer& signer);
    ByteArray digestToSign(const Attributes* attributes, const OssEncOID& algorithm) const;
    void requireContentDigest(const QMPKI::SignerInfo& info) const;

    QMPKI::SignedData record_;
    std::optional<Content> carried_;
    // Made on first use, and dropped whenever the record's certificates change.
    mutable std::shared_ptr<const CarriedCertificates> carriedCertificates_;
    // The record's SignerInfos in their order, made on first use and dropped whenever they change:
    // walking the list to each one made a message of many signers cost time that grew with the
    // square of their number.
    mutable std::vector<const QMPKI::SignerInfo*> signerIndex_;

    Content content_;
    OssEncOID contentType_ = QMPKI::oid::id_data;
    bool attachContent_ = false;
    std::vector<Signer> signers_;
    std::optional<OssEncOID> digestAlgorithm_;
    bool includeSignerCert_ = true;
    bool identifyByKeyId_ = false;

    bool withSignedAttributes_ = false;
    // Absent without the attribute; 0 stands for the time of signing.
    std::optional<long long> signingTime_;
    Attributes extraSignedAttributes_;
    Attributes unsignedAttributes_;

    // The two steps of a signature that is made elsewhere.
    ByteArray attributesHandedOut_;
    std::optional<ByteArray> externalSignature_;
};

namespace pkitoolkit::cms {

// The first of that type, or null.
template <class List>
auto* findAttribute(List& attributes, const OssEncOID& type) {
    const auto found =
        std::ranges::find_if(attributes, [&](const auto& each) { return each.get_type() == type; });
    return found != attributes.end() ? &*found : nullptr;
}

}  // namespace pkitoolkit::cms
