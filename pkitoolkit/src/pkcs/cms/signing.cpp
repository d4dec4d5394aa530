#include <algorithm>
#include <set>
#include <string_view>
#include <tuple>

#include "pkitoolkit/src/pkcs/cms/codes.h"
#include "pkitoolkit/src/pkcs/cms/framing.h"
#include "pkitoolkit/src/pkcs/cms/parties.h"
#include "pkitoolkit/src/pkcs/cms/signed_data_impl.h"
#include "pkitoolkit/src/pkcs/common.h"
#include "pkitoolkit/src/toolkit_main.h"
#include "pkitoolkit/src/util/date_time.h"
#include "pkitoolkit/src/x509/ca_list.h"

using namespace pkitoolkit;
using namespace pkitoolkit::cms;
using namespace QMPKI;

namespace {

constinit const Logger kLog{"CMSSD_impl"};

template <class Pdu>
Attribute attributeOf(const OssEncOID& type, const typename Pdu::Value& value) {
    return {type, {OssOpen(encodeDer<Pdu>(kLog, value))}};
}

void addAttribute(CMSSD_impl::Attributes& attributes, const OssEncOID& type,
                  const ByteArray& value) {
    Attribute* attribute = findAttribute(attributes, type);
    if (attribute == nullptr) {
        attribute = &attributes.push_back({type, {}});
    }
    if (!value.isEmpty()) {
        attribute->get_values().prepend(OssOpen(value));
    }
}

void prependAll(CMSSD_impl::Attributes& to, const CMSSD_impl::Attributes& attributes) {
    for (const Attribute& attribute : attributes) {
        to.prepend(attribute);
    }
}

// RFC 5652, 5.1, over what this model holds: certificates are X.509 ones only. A SignerInfo kept
// from a decoded message counts as well as the new ones.
int versionOf(const SignedData& data) {
    if (const RevocationInfoChoices* crls = data.get_crls();
        crls != nullptr && std::ranges::any_of(*crls, [](const RevocationInfoChoice& crl) {
            return crl.get_other() != nullptr;
        })) {
        return CMSVersion_values::v5;
    }
    const bool anyOfVersion3 = std::ranges::any_of(
        data.get_signerInfos(),
        [](const SignerInfo& info) { return info.get_version() == CMSVersion_values::v3; });
    return anyOfVersion3 || data.get_encapContentInfo().get_eContentType() != oid::id_data
               ? CMSVersion_values::v3
               : CMSVersion_values::v1;
}

Time signingTimeOf(long long localSeconds) {
    DateTime moment;
    if (localSeconds == 0) {
        moment.getCurrentTime();
    } else {
        moment.setTime(localSeconds, true);
    }
    Time time;
    time.set_utcTime({});
    moment.toASN1Time(time.get_utcTime());
    return time;
}

// A copy, since the list's own may go as soon as the lock is released.
std::optional<Certificate> fromCaList(X509Certificate* (*lookUp)(const char*), const char* dn,
                                      Site site = Site::current()) {
    const ToolkitLock lock(kLog, site);
    try {
        if (const X509Certificate* found = lookUp(dn)) {
            return *found->getRawCertificate();
        }
    } catch (const std::exception&) {
        kLog.error("unknown exception occured but not throw", site);
    }
    return std::nullopt;
}

// Each different identifier once. They are told apart through a set: counting each one in the
// list took time that grew with the square of the signers' number where each names its digest
// with other parameters, which no signature covers.
DigestAlgorithmIdentifiers digestAlgorithmsOf(const SignerInfos& infos) {
    DigestAlgorithmIdentifiers algorithms;
    std::set<std::tuple<std::string_view, bool, std::string_view>> seen;
    for (const SignerInfo& info : infos) {
        const DigestAlgorithmIdentifier& algorithm = info.get_digestAlgorithm();
        const OssString* parameters = algorithm.get_parameters();
        if (seen.emplace(algorithm.get_algorithm().text(), parameters != nullptr,
                         parameters != nullptr ? parameters->text() : std::string_view())
                .second) {
            algorithms.prepend(algorithm);
        }
    }
    return algorithms;
}

}  // namespace

CMSSD_impl::CMSSD_impl() : LogUtil(kLog) {}

void CMSSD_impl::clear() {
    record_ = {};
    carried_.reset();
    carriedCertificates_.reset();
    signerIndex_.clear();
}

void CMSSD_impl::setContent(Content content, const OssEncOID& type, bool attach) {
    content_ = std::move(content);
    attachContent_ = attach;
    // Only a signed attribute can vouch for a type (RFC 5652, 5.3).
    if (type != oid::id_data) {
        contentType_ = type;
        withSignedAttributes_ = true;
    }
}

void CMSSD_impl::setSigningTime(const long long* localSeconds) {
    signingTime_ = localSeconds != nullptr ? *localSeconds : signingTime_.value_or(0);
    withSignedAttributes_ = true;
}

void CMSSD_impl::addSigner(const ByteArray& certificate, const ByteArray& encryptedKey,
                           const char* password, SAME_CERT_CHECK_TYPE check) {
    if (includeSignerCert_) {
        addCertificate(certificate, check);
    }
    signers_.push_back({certificate, encryptedKey, password, nullptr});
}

void CMSSD_impl::addSignedAttribute(const OssEncOID& type, const ByteArray& value) {
    addAttribute(extraSignedAttributes_, type, value);
    withSignedAttributes_ = true;
}

void CMSSD_impl::addUnsignedAttribute(const OssEncOID& type, const ByteArray& value) {
    addAttribute(unsignedAttributes_, type, value);
}

void CMSSD_impl::addCertificate(const ByteArray& der, SAME_CERT_CHECK_TYPE check) {
    addCertificate(decodeDer<Certificate_PDU>(kLog, der), check);
}

void CMSSD_impl::addCertificate(Certificate certificate, SAME_CERT_CHECK_TYPE check) {
    CertificateChoices choice;
    choice.set_certificate(std::move(certificate));
    CertificateSet& certificates = record_.ensure_certificates();
    if (check == kSameCertAdded || std::ranges::count(certificates, choice) == 0) {
        certificates.prepend(std::move(choice));
        carriedCertificates_.reset();
    } else if (check == kSameCertRefused) {
        kLog.fail<InvalidParameterException>(
            kInvalidArgument,
            "이미 서명에 사용된 인증서를 다시 사용하셨습니다. 인증서를 확인하시기 바랍니다."_ko);
    }
}

void CMSSD_impl::addAllCACertificate(const X509Certificate& certificate,
                                     SAME_CERT_CHECK_TYPE check) {
    const std::string issuer = certificate.getIssuerName();
    if (auto ca = fromCaList(&CAList::getIssuerCert, issuer.c_str())) {
        addCertificate(std::move(*ca), check);
    }
    if (auto root = fromCaList(&CAList::getRootCACertificate, issuer.c_str())) {
        addCertificate(std::move(*root), check);
    }
}

void CMSSD_impl::addCrl(const ByteArray& der) {
    RevocationInfoChoice choice;
    choice.set_crl(decodeDer<CertificateList_PDU>(kLog, der));
    record_.ensure_crls().prepend(std::move(choice));
}

ByteArray CMSSD_impl::toBeSigned(bool hash) {
    if (signers_.empty() || signers_.back().certificate.isEmpty()) {
        kLog.fail<NullPointerException>(kSignerMissing,
                                        "서명에 필요한 서명자 인증서가 입력되지 않았습니다.!"_ko);
    }
    const OssEncOID& digest = settleAlgorithms(decodedCertificate(signers_.back())).digest;
    if (!withSignedAttributes_) {
        return hash ? content_.digest(digest) : ByteArray(content_.bytes());
    }
    const Attributes attributes = makeSignedAttributes();
    attributesHandedOut_ = asDecodingFailure(
        kLog, [&] { return encodeDer<SignedAttributes_PDU>(kLog, attributes, kCoding); });
    return hash ? digestOf(digest, attributesHandedOut_) : attributesHandedOut_;
}

void CMSSD_impl::sign() {
    if (signers_.empty()) {
        kLog.fail<NullPointerException>(kSignerMissing,
                                        "서명에 필요한 서명자 개인키가 입력되지 않았습니다.!"_ko);
    }
    signerIndex_.clear();
    for (Signer& signer : signers_) {
        record_.get_signerInfos().prepend(makeSignerInfo(signer));
    }
    record_.set_digestAlgorithms(digestAlgorithmsOf(record_.get_signerInfos()));
    record_.set_encapContentInfo(encapsulation(contentType_, attachContent_));
    carried_ = attachContent_ ? std::optional(content_) : std::nullopt;
    record_.set_version(versionOf(record_));
}

ByteArray CMSSD_impl::encode(bool inContentInfo) const {
    return asDecodingFailure(kLog, [&] {
        return completeMessage<SignedData_PDU>(
            kLog, record_, record_.get_encapContentInfo().get_eContent(), carried_,
            inContentInfo ? &oid::id_signedData : nullptr, kCoding);
    });
}

CMSSD_impl::Surrounding CMSSD_impl::encodeAround(bool inContentInfo) const {
    return asDecodingFailure(kLog, [&] {
        return messageAround<SignedData_PDU>(
            kLog, record_, record_.get_encapContentInfo().get_eContent(),
            carried_ ? carried_->size() : 0, inContentInfo ? &oid::id_signedData : nullptr,
            kCoding);
    });
}

const RsaScheme& CMSSD_impl::settleAlgorithms(const X509Certificate& certificate) {
    // The certificate's own algorithm must be a known one even where a digest has been chosen.
    const auto algorithm = certificate.getSignatureAlgorithmOID();
    const RsaScheme& ofCertificate = RsaScheme::named(kLog, algorithm);
    if (!digestAlgorithm_) {
        digestAlgorithm_ = ofCertificate.digest;
    }
    return RsaScheme::of(kLog, *digestAlgorithm_, oid::rsaEncryption);
}

CMSSD_impl::Attributes CMSSD_impl::makeSignedAttributes() const {
    const ByteArray& digest = content_.digest(digestAlgorithm_.value());
    Attributes attributes;
    attributes.prepend(attributeOf<ObjectIdentifier_PDU>(oid::id_contentType, contentType_));
    attributes.prepend(attributeOf<CMSMessageDigest_PDU>(oid::id_messageDigest, digest.view()));
    if (signingTime_) {
        attributes.prepend(
            attributeOf<Time_PDU>(oid::id_signingTime, signingTimeOf(*signingTime_)));
    }
    prependAll(attributes, extraSignedAttributes_);
    return attributes;
}

const X509Certificate& CMSSD_impl::decodedCertificate(Signer& signer) {
    if (!signer.decoded) {
        auto decoded = std::make_shared<X509Certificate>();
        decoded->decode(signer.certificate);
        signer.decoded = std::move(decoded);
    }
    return *signer.decoded;
}

SignerInfo CMSSD_impl::makeSignerInfo(Signer& signer) {
    const X509Certificate& certificate = decodedCertificate(signer);
    RSAPublicKey publicKey;
    certificate.getSubjectPublicKey(&publicKey);
    const RsaScheme& scheme = settleAlgorithms(certificate);
    SignerInfo info(identifyByKeyId_ ? CMSVersion_values::v3 : CMSVersion_values::v1,
                    identifierOf(kLog, certificate, identifyByKeyId_),
                    AlgorithmIdentifier(scheme.digest), rsaAlgorithm(), {});
    if (!unsignedAttributes_.empty()) {
        prependAll(info.ensure_unsignedAttrs(), unsignedAttributes_);
    }

    if (externalSignature_) {
        if (withSignedAttributes_) {
            info.set_signedAttrs(asEncodingFailure(kLog, [&] {
                return decodeDer<SignedAttributes_PDU>(kLog, attributesHandedOut_, kCoding);
            }));
        }
        info.set_signature(externalSignature_->view());
        return info;
    }
    if (withSignedAttributes_) {
        info.set_signedAttrs(makeSignedAttributes());
    }
    if (!signer.key) {
        signer.key = decryptPrivateKey(signer.encryptedKey, signer.password);
    }
    const ByteArray digest = digestToSign(info.get_signedAttrs(), scheme.digest);
    info.set_signature(scheme.sign(digest, *signer.key, publicKey).view());
    return info;
}

ByteArray CMSSD_impl::digestToSign(const Attributes* attributes, const OssEncOID& algorithm) const {
    if (attributes != nullptr) {
        // As a SET OF, not under the tag that they have in the SignerInfo (RFC 5652, 5.4).
        return digestOf(algorithm, encodeDer<SignedAttributes_PDU>(kLog, *attributes, kCoding));
    }
    // Having nothing to sign is for the signature engine to report.
    return content_.empty() ? ByteArray() : content_.digest(algorithm);
}
