// Decoding a certificate, reading it, and checking its signature.
#include "pkitoolkit/src/x509/certificate.h"

#include <cstdio>
#include <cstring>

#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/guards.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/x509/certificate_contents.h"
#include "pkitoolkit/src/x509/codes.h"
#include "pkitoolkit/src/x509/signed_object.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace QMPKI {
namespace {

constinit const Logger kLog{"X509Certificate"};

template <class T>
T* pointerTo(std::optional<T>& value) {
    return value ? &*value : nullptr;
}

template <class T>
T& required(T* argument, Site site = Site::current()) {
    if (argument == nullptr) {
        kLog.fail<NullPointerException>({kNullArgument, site}, "파라미터가 널입니다."_ko);
    }
    return *argument;
}

template <class Pdu>
void encodePart(const typename Pdu::Value& value, ByteArray* out, const char* failureFormat,
                Site site = Site::current()) {
    const auto encode = [&] { return encodeDer<Pdu>(kLog, value, Coding::Standard, site); };
    ByteArray& target = required(out, site);
    target =
        withFailure<ASN1EncodingException>(kLog, {kEncodingFailed, site}, failureFormat, encode);
}

}  // namespace

X509Certificate::X509Certificate() : LogUtil(kLog), impl_(std::make_unique<X509Cert_Impl>()) {}

X509Certificate::X509Certificate(const X509Certificate* other) : X509Certificate() {
    ByteArray der;
    required(other).getEncoded(&der);
    try {
        decode(der);
    } catch (const ASN1DecodingException& failure) {
        std::printf("OSSASN1Exception:%s\n", failure.what());
        throw;
    }
}

X509Certificate::X509Certificate(const X509Certificate& other)
    : LogUtil(other), impl_(std::make_unique<X509Cert_Impl>(*other.impl_)) {}

X509Certificate& X509Certificate::operator=(const X509Certificate& other) {
    if (this != &other) {
        impl_ = std::make_unique<X509Cert_Impl>(*other.impl_);
    }
    return *this;
}

X509Certificate::~X509Certificate() = default;

void X509Certificate::decode(const ByteArray& der, PublicKey* key) {
    Certificate value = decodeDer<Certificate_PDU>(kLog, der);
    impl_->install(std::move(value), der.view().first(EncodedBuffer(der.view()).get_data_size()));
    if (key != nullptr) {
        getSubjectPublicKey(key);
    }
}

void X509Certificate::decodeFile(const char* path) {
    ByteArray der;
    FileUtil::load(path, &der);
    decode(der);
}

void X509Certificate::decodeFile(const QString& path) {
    decodeFile(toPathText(path).c_str());
}

void X509Certificate::decode(const Certificate* value) {
    impl_->install(required(value));
}

void X509Certificate::setCertificate(Certificate* value) {
    impl_->setCertificate(&required(value));
}

void X509Certificate::getEncoded(ByteArray* out) const {
    if (out == nullptr) {
        kLog.fail<NullPointerException>(kNullArgument,
                                        "X509Certificate::getEncoded 파라미터가 널입니다."_ko);
    }
    const platform::ByteView received = impl_->receivedEncoding();
    *out = received.empty() ? encodeDer<Certificate_PDU>(kLog, impl_->certificate())
                            : ByteArray(received);
}

void X509Certificate::getTBS(ByteArray* out) const {
    const auto received = elementsOf(impl_->receivedEncoding());
    required(out) =
        received.empty() ? encodeDer<TBSCertificate_PDU>(kLog, tbs()) : ByteArray(received.front());
}

void X509Certificate::getSubjectDNEncoded(ByteArray* out) const {
    encodePart<Name_PDU>(tbs().get_subject(), out, "X509Certificate::getSubjectDNEncoded %s");
}

void X509Certificate::getIssuerNameEncoded(ByteArray* out) const {
    encodePart<Name_PDU>(tbs().get_issuer(), out, "X509Certificate::getIssuerNameEncoded %s");
}

void X509Certificate::getSerialNumberEncoded(ByteArray* out) const {
    encodePart<BigInteger_PDU>(tbs().get_serialNumber(), out,
                               "X509Certificate::getIssuerNameEncoded %s");
}

void X509Certificate::toPEMCert(ByteArray* out) const {
    if (out == nullptr) {
        kLog.debug("데이터를 반환 받을 ByteArray가 NULL입니다. : return"_ko);
        return;
    }
    ByteArray der;
    getEncoded(&der);
    out->assign("-----BEGIN CERTIFICATE-----\r\n" + platform::toBase64(der) +
                "\r\n-----END CERTIFICATE-----");
}

TBSCertificate& X509Certificate::tbs() const {
    return impl_->tbs();
}

Certificate* X509Certificate::getRawCertificate() const {
    return &impl_->certificate();
}

int X509Certificate::getVersion() const {
    return static_cast<int>(static_cast<unsigned>(tbs().version_or_default()) + 1);
}

const char* X509Certificate::getSerialNumber() const {
    return impl_->getSerialNumber();
}

OssHugeInt X509Certificate::getSerialNumberToHugeInt() const {
    return tbs().get_serialNumber();
}

const char* X509Certificate::getIssuerName() const {
    return impl_->getIssuerName();
}

const char* X509Certificate::getSubjectDN() const {
    return impl_->getSubjectDN();
}

Name X509Certificate::getIssuerNameToPKIName() const {
    return tbs().get_issuer();
}

const char* X509Certificate::getNotBefore() const {
    return impl_->getNotBefore();
}

const char* X509Certificate::getNotAfter() const {
    return impl_->getNotAfter();
}

void X509Certificate::getSignature(ByteArray* out) const {
    required(out).assign(signatureBytes(impl_->certificate().get_signature()));
}

const char* X509Certificate::getSignatureAlgorithm() const {
    return impl_->getSignatureAlgorithm();
}

const char* X509Certificate::getSignatureAlgorithmOIDstr() const {
    return impl_->getSignatureAlgorithmOIDstr();
}

OssEncOID X509Certificate::getHashAlgorithmOID() const {
    return impl_->getHashAlgorithmOID();
}

OssEncOID X509Certificate::getSignatureAlgorithmOID() const {
    return impl_->getSignatureAlgorithmOID();
}

void X509Certificate::getSignatureAlgorithm(AlgorithmIdentifier* out) const {
    if (out == nullptr) {
        kLog.debug("데이터를 반환 받을 AlgorithmIdentifier가 NULL입니다. : return"_ko);
        return;
    }
    *out = impl_->certificate().get_algorithm();
}

void X509Certificate::getSubjectPublicKey(PublicKey* key) const {
    impl_->getSubjectPublicKey(key);
}

void X509Certificate::getSubjectPublicKey(ByteArray* out) const {
    RSAPublicKey key;
    getSubjectPublicKey(&key);
    key.getEncoded(out);
}

bool* X509Certificate::getKeyUsage(int* critical) const {
    return impl_->getKeyUsage(critical);
}

const char* X509Certificate::getKeyUsageString() const {
    return impl_->getKeyUsageString();
}

CertType X509Certificate::getCertType() const {
    int state = kExtensionAbsent;
    const bool* usage = getKeyUsage(&state);
    if (state == kExtensionAbsent) {
        kLog.fail<KCertificateValidationException>(kKeyUsageMissing,
                                                   "인증서에 KeyUsage 필드가 없습니다."_ko);
    }
    return usage[kKeyEncipherment] && !usage[kDigitalSignature] ? kKeyManagementCert : kSigningCert;
}

int X509Certificate::getBasicConstraints(bool* cA, int* pathLen) const {
    const auto& constraints = impl_->extensions().basicConstraints;
    if (!constraints) {
        return kExtensionAbsent;
    }
    if (cA != nullptr) {
        *cA = constraints->isCA();
    }
    if (pathLen != nullptr) {
        *pathLen = constraints->getPathLenConstraint();
    }
    return constraints->isCritical() ? kExtensionCritical : kExtensionNotCritical;
}

AuthorityKeyId* X509Certificate::getAuthorityKeyId() const {
    return pointerTo(impl_->extensions().authorityKeyId);
}

AuthorityInfoAccess* X509Certificate::getAuthorityInfoAccess() const {
    return pointerTo(impl_->extensions().authorityInfoAccess);
}

SubjectKeyIdentifier* X509Certificate::getSubjectKeyID() const {
    return pointerTo(impl_->extensions().subjectKeyId);
}

CertificatePolicy* X509Certificate::getCertificatePolicies() const {
    return pointerTo(impl_->extensions().policies);
}

PKIPolicyConstraints* X509Certificate::getPolicyConstraints() const {
    return pointerTo(impl_->extensions().policyConstraints);
}

CRLDistributionPoint* X509Certificate::getCRLDistributionPoint() const {
    return pointerTo(impl_->extensions().distributionPoints);
}

PKISubjectAltName* X509Certificate::getPKISubjectAltName() const {
    return pointerTo(impl_->extensions().subjectAltName);
}

const char* X509Certificate::getRealName() const {
    const PKISubjectAltName* names = getPKISubjectAltName();
    return names != nullptr ? names->getRealName() : nullptr;
}

int X509Certificate::getCRLDistributionPointCount() const {
    return impl_->getCRLDistributionPointCount();
}

bool X509Certificate::verifySSN(const ByteArray& random, const char* idn) const {
    const PKISubjectAltName* names = getPKISubjectAltName();
    return names != nullptr && names->verifyIDN(random, idn);
}

bool X509Certificate::verifySignature(PublicKey* key) const {
    if (key == nullptr) {
        kLog.fail<NullPointerException>(kNullArgument,
                                        "검증할 공개키가 설정되어 있지 않습니다."_ko);
    }
    ByteArray signedPart;
    getTBS(&signedPart);
    return isValidSignature(kLog, getSignatureAlgorithmOID(), *key, signedPart,
                            impl_->certificate().get_signature());
}

bool X509Certificate::verifySignature(const X509Certificate* ca) const {
    if (ca == nullptr) {
        kLog.fail<NullPointerException>(kNullArgument, "CA인증서가 널입니다."_ko);
    }
    RSAPublicKey key;
    ca->getSubjectPublicKey(&key);
    return verifySignature(&key);
}

bool X509Certificate::isSelfSignedCA() const {
    const OssEncOID& keyAlgorithm =
        tbs().get_subjectPublicKeyInfo().get_algorithm().get_algorithm();
    if (std::strcmp(getIssuerName(), getSubjectDN()) == 0 &&
        getBasicConstraints(nullptr, nullptr) != kExtensionAbsent &&
        keyAlgorithm == oid::rsaEncryption && verifySignature(this)) {
        return true;
    }
    kLog.debug("is not self signed CA : return false");
    return false;
}

}  // namespace QMPKI
