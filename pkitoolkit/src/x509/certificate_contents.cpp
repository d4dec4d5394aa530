/*
 * Keeps a certificate's value next to what was read from it, and answers the look-ups of the
 * certificate object. Each new value enters through `install`, which clears the old state, stores
 * the value and then derives the validity period and the extension objects from it. Names, serial
 * number, key usage and algorithms are instead read from the value at each call, so they follow
 * later changes while the derived objects do not. Returned texts and flags live in members, and a
 * repeated call of the same getter may overwrite them.
 */
#include "pkitoolkit/src/x509/certificate_contents.h"

#include "pkitoolkit/src/asn1/modules/pkcs1.h"
#include "pkitoolkit/src/asn1/modules/sec1.h"
#include "pkitoolkit/src/crypto/public_key.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/util.h"
#include "pkitoolkit/src/x509/codes.h"
#include "pkitoolkit/src/x509/held_text.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"X509Cert_Impl"};

// Indexed by `KeyUsageFlag`, so the order here must follow that enum.
constexpr const char* kKeyUsageNames[kKeyUsageFlagCount] = {
    "Digital Signature", "Non Repudiation", "Key Encipherment",
    "Data Encipherment", "Key Agreement",   "Key Cert Sign",
    "CRL Sign",          "Encipher Only",   "Decipherment Only",
};

// The tag, the length and the count of unused bits.
constexpr size_t kBitStringHeaderSize = 3;

bool isCritical(const QMPKI::Extension& extension) {
    // X.509 gives `critical` a default of false, so an extension that leaves it out reads as not
    // critical.
    return extension.critical_or_default() != 0;
}

template <class Pdu>
typename Pdu::Value valueOf(const QMPKI::Extension& extension, Coding coding = Coding::Standard) {
    // The octets of `extnValue` are themselves a complete DER encoding, which is decoded here as
    // the type `Pdu` names.
    return decodeDer<Pdu>(kLog, extension.get_extnValue().bytes(), coding);
}

// For the classes whose `set` takes a pointer to the decoded value.
template <class Pdu, class Wrapper>
void read(std::optional<Wrapper>& wrapper, const QMPKI::Extension* extension,
          Coding coding = Coding::Standard) {
    // An absent extension leaves the optional empty, which is how the rest of the class tells
    // absent from present.
    if (extension != nullptr) {
        // `value` ends with this block, so `set` must have taken what it needs by the time it
        // returns.
        const auto value = valueOf<Pdu>(*extension, coding);
        wrapper.emplace(isCritical(*extension)).set(&value);
    }
}

}  // namespace

X509Cert_Impl::X509Cert_Impl() : LogUtil(kLog) {}

void X509Cert_Impl::install(QMPKI::Certificate value, platform::ByteView received) {
    // The derived state is cleared first, because reading the new value can throw and must not
    // leave objects of the old one.
    extensions_ = {};
    notBefore_ = notAfter_ = QMPKI::DateTime();
    received_ = platform::toBytes(received);
    // The copy has to be made before `value` is moved away below. Without received bytes an empty
    // certificate is kept, and `received_` is empty as well, so `receivedEncoding` yields nothing
    // whichever way its comparison goes.
    receivedValue_ = received.empty() ? QMPKI::Certificate() : value;
    certificate_ = std::move(value);

    notBefore_.fromASN1Time(&tbs().get_validity().get_notBefore());
    notAfter_.fromASN1Time(&tbs().get_validity().get_notAfter());
    // Last, because the look-ups go through `certificate_`, and the issuer name decides how one of
    // the extensions is decoded.
    readExtensions();
}

void X509Cert_Impl::setCertificate(QMPKI::Certificate* value) {
    // Frees the caller's object even when `install` throws, so it must come from `new` and not be
    // used again.
    const std::unique_ptr<QMPKI::Certificate> owned(value);
    install(std::move(*owned));
}

// The comparison is by value: a field that is changed and then set back makes the received bytes
// valid again.
platform::ByteView X509Cert_Impl::receivedEncoding() const {
    // Comparing also notices what a caller changed through `getRawCertificate`.
    return certificate_ == receivedValue_ ? platform::ByteView(received_) : platform::ByteView();
}

// One malformed extension among those read here makes the whole installation fail. Key usage is
// not among them; `getKeyUsage` reads it on request.
void X509Cert_Impl::readExtensions() {
    readKeyIdentifiers();
    readLocations();
    read<QMPKI::CertificatePolicies_PDU>(extensions_.policies,
                                         find(extension_id::kCertificatePolicies));
    read<QMPKI::SubjectAltName_PDU>(extensions_.subjectAltName,
                                    find(extension_id::kSubjectAltName));
    readConstraints();
    if (const auto* extension = find(extension_id::kExtendedKeyUsage)) {
        // `ExtendedKeyUsage` is handed the encoded bytes rather than a decoded value, unlike the
        // classes that go through `read`.
        const EncodedBuffer der(extension->get_extnValue());
        extensions_.extendedKeyUsage.emplace(&der, isCritical(*extension));
    }
}

void X509Cert_Impl::readKeyIdentifiers() {
    read<QMPKI::AuthorityKeyIdentifier_PDU>(extensions_.authorityKeyId,
                                            find(extension_id::kAuthorityKeyIdentifier));
    if (const auto* extension = find(extension_id::kSubjectKeyIdentifier)) {
        // The value is an OCTET STRING within the octets of `extnValue`. For 04 14 and twenty more
        // octets, the identifier is those twenty, without tag and length.
        const OssString id = valueOf<QMPKI::PKIX1Implicit88_SubjectKeyIdentifier_PDU>(*extension);
        extensions_.subjectKeyId.emplace(isCritical(*extension))
            .setSubjectKeyIdentifier(ByteArray(id.bytes()));
    }
}

void X509Cert_Impl::readLocations() {
    // The court's CA writes distribution points that break the size constraints.
    const bool issuedByCourt =
        std::string_view(getIssuerName()).find("o=대법원,c=kr"_ko) != std::string_view::npos;
    // The relaxed decoding is limited to this extension and this issuer; the same breach from
    // another issuer still fails the installation.
    read<QMPKI::CRLDistributionPoints_PDU>(
        extensions_.distributionPoints, find(extension_id::kCrlDistributionPoints),
        issuedByCourt ? Coding::Unconstrained : Coding::Standard);
    read<QMPKI::AuthorityInfoAccessSyntax_PDU>(extensions_.authorityInfoAccess,
                                               find(extension_id::kAuthorityInfoAccess));
}

void X509Cert_Impl::readConstraints() {
    if (const auto* extension = find(extension_id::kBasicConstraints)) {
        const auto value = valueOf<QMPKI::BasicConstraints_PDU>(*extension);
        const unsigned* pathLength = value.get_pathLenConstraint();
        extensions_.basicConstraints.emplace(isCritical(*extension), value.cA_or_default() != 0,
                                             pathLength != nullptr ? *pathLength : 0);
    }
    if (const auto* extension = find(extension_id::kPolicyConstraints)) {
        const auto value = valueOf<QMPKI::PolicyConstraints_PDU>(*extension);
        extensions_.policyConstraints.emplace(isCritical(*extension)).set(value);
    }
}

const QMPKI::Extension* X509Cert_Impl::find(const OssEncOID& id) {
    // A certificate without an extension list throws, while a list that lacks this extension gives
    // null. Callers rely on null meaning only the latter.
    if (tbs().get_extensions() == nullptr) {
        kLog.fail<QMPKI::NullPointerException>(kExtensionsMissing,
                                               "인증서에 Extension 필드가 없습니다."_ko);
    }
    return findExtension(tbs().get_extensions(), id);
}

int X509Cert_Impl::getExtension(OssControl* /*control*/, const OssEncOID* oid, EncodedBuffer* out) {
    if (oid == nullptr) {
        kLog.fail<QMPKI::NullPointerException>(kNullArgument, "Extension ID가 없습니다."_ko);
    }
    if (out == nullptr) {
        kLog.fail<QMPKI::NullPointerException>(kNullArgument, "출력버퍼가 설정되지 않았습니다."_ko);
    }
    const QMPKI::Extension* extension = find(*oid);
    if (extension == nullptr) {
        // `out` is left untouched here, so callers should pass an empty buffer. `getKeyUsage`
        // depends on that.
        return kExtensionAbsent;
    }
    *out = EncodedBuffer(extension->get_extnValue());
    return isCritical(*extension) ? kExtensionCritical : kExtensionNotCritical;
}

bool* X509Cert_Impl::getKeyUsage(int* critical) {
    if (critical == nullptr) {
        kLog.fail<QMPKI::NullPointerException>(kNullArgument, "파라미터값이 널입니다."_ko);
    }
    const OssEncOID id(extension_id::kKeyUsage);
    EncodedBuffer value;
    *critical = getExtension(nullptr, &id, &value);
    // For 03 02 01 06 the first three octets are skipped and 06 remains, which sets bits 5 and 6:
    // keyCertSign and cRLSign. An absent extension has length 0, so the minimum keeps `subspan` in
    // range and all flags become false. Only `critical` then tells it from a key usage that allows
    // nothing.
    const OssBitString bits(
        value.bytes().subspan(std::min(kBitStringHeaderSize, value.get_length())));
    for (size_t flag = 0; flag < keyUsage_.size(); ++flag) {
        keyUsage_[flag] = bits.bit(flag);
    }
    return keyUsage_.data();
}

const char* X509Cert_Impl::getKeyUsageString() {
    int critical = 0;
    const bool* flags = getKeyUsage(&critical);
    std::string text;
    for (int flag = 0; flag < kKeyUsageFlagCount; ++flag) {
        if (flags[flag]) {
            // Names are joined by commas without a space, as in "Key Cert Sign,CRL Sign". An
            // absent key usage gives an empty text.
            text.append(text.empty() ? "" : ",").append(kKeyUsageNames[flag]);
        }
    }
    return hold(keyUsageText_, text);
}

const char* X509Cert_Impl::getIssuerName() {
    return hold(issuerText_, PKIName::textOf(tbs().get_issuer()));
}

const char* X509Cert_Impl::getSubjectDN() {
    return hold(subjectText_, PKIName::textOf(tbs().get_subject()));
}

const char* X509Cert_Impl::getSerialNumber() {
    ByteArray text;
    Util::HugeIntToHexString(&tbs().get_serialNumber(), &text);
    return hold(serialText_, text.text());
}

void X509Cert_Impl::setSerialNumber(const char* hex) {
    // Null keeps the present serial number.
    if (hex == nullptr) {
        kLog.debug("\t입력한 Serial Number가 NULL입니다. : return"_ko);
        return;
    }
    Util::HexStringToHugeInt(hex, &tbs().get_serialNumber());
}

void X509Cert_Impl::getSubjectPublicKey(PublicKey* key) {
    if (key == nullptr) {
        kLog.fail<QMPKI::InitializationException>(
            kNotInitialized, "SubjectPublicKey를 가져올 공개키 객체가 설정되지 않았습니다."_ko);
    }
    const QMPKI::SubjectPublicKeyInfo& info = tbs().get_subjectPublicKeyInfo();
    const OssEncOID& algorithm = info.get_algorithm().get_algorithm();
    if (algorithm == QMPKI::oid::rsaEncryption || algorithm == QMPKI::oid::id_ecPublicKey) {
        key->setSubjectPublicKeyInfo(&info);
    }
}

int X509Cert_Impl::getCRLDistributionPointCount() const {
    // Zero for an absent extension lets callers loop over the points without testing the pointer
    // from `getCRLDistributionPoint` first.
    if (!extensions_.distributionPoints) {
        kLog.debug("cannot identify crldp_");
        return 0;
    }
    return extensions_.distributionPoints->getDistributionPointCount();
}

OssEncOID X509Cert_Impl::getSignatureAlgorithmOID() const {
    // Needs no row in the algorithm table, so it also works for an unknown algorithm;
    // `failUnknownAlgorithm` uses it to name the one it reports.
    return certificate_.get_algorithm().get_algorithm();
}

OssEncOID X509Cert_Impl::getHashAlgorithmOID() const {
    OssEncOID oid;
    // Two look-ups: the signature's OID finds a row, and that row's hash name finds the hash's own
    // OID. A SHA-256 with RSA signature thus gives the OID of SHA-256. A miss in either is the
    // same error.
    if (Util::find_algorithm_info_by_name(signatureAlgorithm().hashAlgorithm, &oid) == nullptr) {
        failUnknownAlgorithm();
    }
    return oid;
}

const pki_algorithm_info& X509Cert_Impl::signatureAlgorithm() const {
    const auto* row =
        Util::find_algorithm_info_by_oid(&certificate_.get_algorithm().get_algorithm());
    if (row == nullptr) {
        // This call does not return, which is what makes the dereference below valid.
        failUnknownAlgorithm();
    }
    return *row;
}

void X509Cert_Impl::failUnknownAlgorithm() const {
    kLog.fail<QMPKI::NoSuchAlgorithmException>(kUnknownAlgorithm,
                                               "해당 알고리즘을 찾을 수 없습니다. (%s)\n"_ko,
                                               getSignatureAlgorithmOID().getDotValNotation());
}
