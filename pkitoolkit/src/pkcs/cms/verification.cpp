#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "pkitoolkit/src/pkcs/cms/codes.h"
#include "pkitoolkit/src/pkcs/cms/framing.h"
#include "pkitoolkit/src/pkcs/cms/parties.h"
#include "pkitoolkit/src/pkcs/cms/signed_data_impl.h"
#include "pkitoolkit/src/pkcs/common.h"
#include "pkitoolkit/src/x509/extensions/element_at.h"
#include "pkitoolkit/src/x509/names.h"

using namespace pkitoolkit;
using namespace pkitoolkit::cms;
using namespace QMPKI;

namespace {

constinit const Logger kLog{"CMSSD_impl"};

OssString messageDigestIn(const CMSSD_impl::Attributes& attributes) {
    OssString digest;
    if (const Attribute* attribute = findAttribute(attributes, oid::id_messageDigest)) {
        if (attribute->get_values().empty()) {
            kLog.fail<NullPointerException>(kMessageDigestMissing,
                                            "messageDigest 에 값이 없습니다."_ko);
        }
        digest = decodeDer<CMSMessageDigest_PDU>(kLog, attribute->get_values().front().encoded());
    }
    if (digest.empty()) {
        kLog.fail<NullPointerException>(kMessageDigestMissing,
                                        "messageDigest 에서 값을 꺼내는데 실패하였습니다."_ko);
    }
    return digest;
}

}  // namespace

void CMSSD_impl::decode(platform::ByteView message) {
    record_ = decodeDer<SignedData_PDU>(kLog, withoutContentInfo(kLog, message, oid::id_signedData),
                                        kCoding);
    carriedCertificates_.reset();
    signerIndex_.clear();
    carried_ = takeContent(record_.get_encapContentInfo().get_eContent());
}

void CMSSD_impl::decode(platform::ByteView message, Content content) {
    decode(message);
    if (carried_) {
        carried_ = std::move(content);
    } else {
        loadContent(content);
    }
}

void CMSSD_impl::loadContent(const Content& detached) {
    const OssEncOID& type = record_.get_encapContentInfo().get_eContentType();
    setContent(carried_.value_or(detached.empty() ? content_ : detached),
               type.empty() ? oid::id_data : type, carried_.has_value());
}

Content CMSSD_impl::contentOf(const ByteArray& bytes) const {
    // No bytes, where the content lies in a file or stands in, mean that one.
    const bool same = content_.standsIn() ? bytes.isEmpty() : content_.equals(bytes);
    return same ? content_ : Content(bytes);
}

bool CMSSD_impl::verify(const Content& detached, const ByteArray& certificate, int signer) {
    const SignerInfo& info = signerInfo(signer);
    loadContent(detached);
    if (carried_.value_or(detached).empty()) {
        kLog.fail<NullPointerException>(kContentMissing,
                                        "검증에 필요한 원문데이터가 입력되지 않았습니다.!"_ko);
    }
    if (info.signedAttrs_is_present()) {
        requireContentDigest(info);
    }

    const ByteArray carriedCertificate = signerCertificate(signer);
    if (carriedCertificate.isEmpty() && certificate.isEmpty()) {
        kLog.fail<NullPointerException>(kSignerCertificateMissing,
                                        "검증에 필요한 서명자 인증서가 입력되지 않았습니다.!"_ko);
    }
    RSAPublicKey key;
    X509Certificate().decode(carriedCertificate.isEmpty() ? certificate : carriedCertificate, &key);

    const RsaScheme& scheme = RsaScheme::of(kLog, info.get_digestAlgorithm().get_algorithm(),
                                            info.get_signatureAlgorithm().get_algorithm());
    return scheme.verify(digestToSign(info.get_signedAttrs(), scheme.digest), key,
                         info.get_signature().bytes());
}

void CMSSD_impl::requireContentDigest(const SignerInfo& info) const {
    const ByteArray& actual = content_.digest(info.get_digestAlgorithm().get_algorithm());
    if (messageDigestIn(*info.get_signedAttrs()).text() != actual.text()) {
        kLog.fail<SignedDataException>(kContentDigestDiffers,
                                       "Content 의 Hash 값이 맞지 않습니다."_ko);
    }
}

const SignerInfo& CMSSD_impl::signerInfo(int index) const {
    const auto& signers = record_.get_signerInfos();
    if (signerIndex_.empty()) {
        signerIndex_.reserve(signers.size());
        for (const SignerInfo& each : signers) {
            signerIndex_.push_back(&each);
        }
    }
    const SignerInfo* const* info = elementAt(signerIndex_, index);
    if (info == nullptr) {
        kLog.fail<NullPointerException>(kNoSuchSigner,
                                        "지정된 순서에 맞는 SignerInfo 가 없습니다."_ko);
    }
    return **info;
}

// The texts that `identifies` compares: the serial number and the issuer's DN, or the key ID.
using IssuerAndSerial = std::pair<std::string, std::string>;

struct CMSSD_impl::CarriedCertificates {
    // The first certificate that can be read of each issuer and serial number, and of each key ID.
    std::map<IssuerAndSerial, ByteArray> byIssuerAndSerial;
    std::map<std::string, ByteArray> byKeyId;
    std::optional<PKIException> firstUnreadable;
};

const CMSSD_impl::CarriedCertificates& CMSSD_impl::carriedCertificates() const {
    if (carriedCertificates_ != nullptr) {
        return *carriedCertificates_;
    }
    auto carried = std::make_shared<CarriedCertificates>();
    if (const CertificateSet* certificates = record_.get_certificates()) {
        for (const CertificateChoices& choice : *certificates) {
            ByteArray der = encodeDer<Certificate_PDU>(kLog, *choice.get_certificate(), kCoding);
            X509Certificate candidate;
            try {
                candidate.decode(der);
            } catch (const PKIException& failure) {
                carried->firstUnreadable = carried->firstUnreadable.value_or(failure);
                continue;
            }
            const char* issuer = candidate.getIssuerName();
            carried->byIssuerAndSerial.try_emplace(
                {std::string(candidate.getSerialNumberToHugeInt().text()), issuer ? issuer : ""},
                der);
            if (const ByteArray keyId = keyIdOf(candidate); !keyId.isEmpty()) {
                carried->byKeyId.try_emplace(std::string(keyId.text()), der);
            }
        }
    }
    carriedCertificates_ = std::move(carried);
    return *carriedCertificates_;
}

ByteArray CMSSD_impl::signerCertificate(int signer) const {
    if (signer < 0) {
        kLog.fail<ArrayIndexException>(kInvalidArgument, "요청한 인덱스(%d)가 0보다 작습니다."_ko,
                                       signer);
    }
    const SignerIdentifier& identifier = signerInfo(signer).get_sid();
    const CarriedCertificates& carried = carriedCertificates();
    const ByteArray* found = nullptr;
    if (const OssString* keyId = identifier.get_subjectKeyIdentifier()) {
        const auto match = carried.byKeyId.find(std::string(keyId->text()));
        found = !keyId->empty() && match != carried.byKeyId.end() ? &match->second : nullptr;
    } else {
        const IssuerAndSerialNumber& named = *identifier.get_issuerAndSerialNumber();
        const auto match = carried.byIssuerAndSerial.find(
            {std::string(named.get_serialNumber().text()), PKIName::textOf(named.get_issuer())});
        found = match != carried.byIssuerAndSerial.end() ? &match->second : nullptr;
    }
    if (found != nullptr) {
        return *found;
    }
    // A certificate that cannot be read, such as one without extensions, may still be a CA's that
    // the sender added: only when no other one is the signer's can it have been.
    if (const auto& unreadable = carried.firstUnreadable) {
        kLog.fail<PKIException>(unreadable->getErrorCode(), "%s", unreadable->what());
    }
    return {};
}
