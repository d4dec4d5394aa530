// Building a certificate: the setters, and the encoding that signs.
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/guards.h"
#include "pkitoolkit/src/util/null_values.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/util/util.h"
#include "pkitoolkit/src/x509/certificate_contents.h"
#include "pkitoolkit/src/x509/signed_object.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace QMPKI {
namespace {

constinit const Logger kLog{"X509Certificate"};

// The first reason why the certificate cannot be encoded; empty when there is none.
std::string missingField(const Certificate& certificate) {
    // The checks run in a fixed order and the first that fails gives the reason, so a certificate
    // with several gaps reports one at a time.
    const TBSCertificate& tbs = certificate.get_tbsCertificate();
    const Validity& validity = tbs.get_validity();
    // Selection 0 is a time whose kind was never chosen. Both ends are tested for it before
    // `fromASN1Time` reads them below.
    if (validity.get_notAfter().get_selection() == 0) {
        return "유효기간 만료일이 설정되지 않았습니다."_ko;
    }
    if (validity.get_notBefore().get_selection() == 0) {
        return "유효기간 시작일이 설정되지 않았습니다."_ko;
    }
    DateTime notBefore;
    DateTime notAfter;
    notBefore.fromASN1Time(&validity.get_notBefore());
    notAfter.fromASN1Time(&validity.get_notAfter());
    // Equal times pass; only a start later than the end is refused.
    if (notBefore > notAfter) {
        return platform::printfFormat("유효기간 시작일('%s')이 만료일('%s')보다 큽니다."_ko,
                                      notBefore.toString(true), notAfter.toString(true));
    }
    // X.509 gives the version a default of v1, so a version left at the default counts as not set.
    if (tbs.version_is_default()) {
        return "인증서 버전이 설정되지 않았습니다."_ko;
    }
    if (tbs.get_serialNumber().empty()) {
        return "인증서의 일련 번호가 설정되지 않았습니다."_ko;
    }
    // Only the outer algorithm is looked at. `setSignatureAlgorithm` writes it together with the
    // one inside the signed part.
    if (certificate.get_algorithm().get_algorithm().empty()) {
        return "인증서의 서명 알고리즘이 설정되지 않았습니다."_ko;
    }
    return {};
}

}  // namespace

void X509Certificate::encode(ByteArray* out) {
    if (const std::string reason = missingField(impl_->certificate()); !reason.empty()) {
        kLog.fail<InvalidParameterException>(kInvalidArgument, "%s", reason);
    }
    // X.509 has no encoding for the empty list that `clearExtension` leaves.
    if (const Extensions* extensions = tbs().get_extensions(); extensions && extensions->empty()) {
        // This has to come before `sign`, which encodes the signed part: dropping the list later
        // would change bytes that the signature already covers.
        tbs().omit_extensions();
    }
    // A signature that is present stays, so a decoded certificate, or one given its signature
    // through `setSignature`, needs no signer key here.
    if (impl_->certificate().get_signature().empty()) {
        sign();
    }
    getEncoded(out);
}

void X509Certificate::sign() {
    // The signed bytes contain the names, validity, key, extensions and the inner algorithm
    // identifier, so all of them must be set by now.
    const ByteArray signedPart = encodeDer<TBSCertificate_PDU>(kLog, tbs());
    setSignature(withPlainFailure(kLog, [&] {
        // The key is tested inside the lambda so that its absence passes through
        // `withPlainFailure` just as a failure of `makeSignature` does.
        if (signerKey_ == nullptr) {
            kLog.fail<InitializationException>(kNotInitialized, "개인키가 설정되지 않았습니다."_ko);
        }
        return makeSignature(getSignatureAlgorithmOID(), *signerKey_, signedPart);
    }));
}

void X509Certificate::encodeFile(const char* path, bool overwrite) {
    ByteArray der;
    // Encoding comes first: an incomplete certificate or a missing signer key throws before a
    // folder or file is touched.
    encode(&der);
    FileUtil::makepath(path, true);
    FileUtil::save(path, der, overwrite);
}

void X509Certificate::encodeFile(const QString& path, bool overwrite) {
    encodeFile(toPathText(path).c_str(), overwrite);
}

void X509Certificate::setVersion(int version) {
    tbs().set_version(version);
}

void X509Certificate::setSerialNumber(const char* hex) {
    impl_->setSerialNumber(hex);
}

void X509Certificate::setIssuerName(const char* dn) {
    Util::createName(dn, &tbs().get_issuer());
}

void X509Certificate::setSubjectDN(const char* dn) {
    Util::createName(dn, &tbs().get_subject());
}

void X509Certificate::setNotBefore(const DateTime& time) {
    time.toASN1Time(&tbs().get_validity().get_notBefore());
}

void X509Certificate::setNotAfter(const DateTime& time) {
    time.toASN1Time(&tbs().get_validity().get_notAfter());
}

void X509Certificate::setSubjectPublicKey(PublicKey* key) {
    if (key == nullptr) {
        kLog.debug("입력한 공개키가 NULL입니다. : return"_ko);
        return;
    }
    // A key of another kind is logged and ignored like a null one, so the certificate keeps the
    // key it had. A key of a known kind without its structure is an error instead.
    const std::string_view kind = key->getAlgorithm();
    if (kind != "RSAPublicKey" && kind != "ECDSAPublicKey") {
        kLog.warn("algorithm unknown");
        return;
    }
    const SubjectPublicKeyInfo* info = key->getSubjectPublicKeyInfoPtr();
    if (info == nullptr) {
        kLog.fail<NullPointerException>(kNullArgument,
                                        "공개키에 SubjectPublicKeyInfo 구조가 Null입니다."_ko);
    }
    tbs().set_subjectPublicKeyInfo(*info);
}

void X509Certificate::setSignatureAlgorithm(AlgorithmType type) {
    const pki_algorithm_info* row = Util::find_algorithm_info_by_type(type);
    if (row == nullptr) {
        kLog.fail<NoSuchAlgorithmException>(kUnknownAlgorithm,
                                            "알수없는 알고리즘식별자(%d)입니다."_ko, type);
    }
    // The table also has rows that are not signature algorithms. They are told by a missing key
    // algorithm and refused, although the type itself is known.
    if (row->keyAlgorithm == nullptr) {
        kLog.fail<NoSuchAlgorithmException>(kUnknownAlgorithm, "서명 알고리즘(%d)이 아닙니다."_ko,
                                            type);
    }
    OssString parameters;
    set_string_null(&parameters);
    const AlgorithmIdentifier algorithm(row->oid, parameters);
    // RFC 5280 requires the identifier inside the signed part to equal the one beside the
    // signature, so both are set from one object and must change together.
    tbs().set_signature(algorithm);
    impl_->certificate().set_algorithm(algorithm);
}

// `sign` stores its result through this too. Any non-empty value set here makes `encode` skip the
// signing.
void X509Certificate::setSignature(const ByteArray& signature) {
    impl_->certificate().set_signature(signature.view());
}

void X509Certificate::setKeyUsage(const bool* flags, int critical) {
    OssBitString bits;
    // Flag positions equal the bit numbers of KeyUsage, so true at 0 and 5 sets bits 0
    // (digitalSignature) and 5 (keyCertSign). Null `flags` are never read and give an empty bit
    // string.
    for (size_t flag = 0; flags != nullptr && flag < kDecipherOnly; ++flag) {
        if (flags[flag]) {
            bits.setBit(flag);
        }
    }
    // Only `kExtensionCritical` (1) marks it critical; `kExtensionAbsent` (-1) and 0 both give a
    // non-critical extension.
    const Extension extension(extension_id::kKeyUsage, critical == kExtensionCritical ? 1 : 0,
                              encodeDer<KeyUsage_PDU>(kLog, bits).view());
    addExtension(&extension);
}

void X509Certificate::addExtension(const Extension* extension) {
    if (extension != nullptr) {
        // The list is created when there is none. Adding A and then B leaves B before A. Null is
        // ignored.
        tbs().ensure_extensions().prepend(*extension);
    }
}

void X509Certificate::clearExtension() {
    // The list is emptied, not removed: look-ups then report an extension as absent, whereas a
    // missing list makes `X509Cert_Impl::find` throw.
    if (Extensions* extensions = tbs().get_extensions()) {
        extensions->clear();
    }
}

void X509Certificate::setAuthorityKeyId(const AuthorityKeyId* id) {
    // Null leaves the present identifier as it is. The next decoding replaces whatever is set
    // here.
    if (id != nullptr) {
        impl_->extensions().authorityKeyId = *id;
    }
}

void X509Certificate::setSignerCert(const X509Certificate* signer) {
    if (signer == nullptr) {
        kLog.fail<NullPointerException>(kNullArgument, "서명자의 인증서가 NULL입니다."_ko);
    }
    // The name travels as text, written by `getSubjectDN` and parsed again by `setIssuerName`. It
    // is set before the warning is logged, so the call does have an effect.
    setIssuerName(signer->getSubjectDN());
    kLog.notImplemented();
}

void X509Certificate::getIssuerKeyID(ByteArray* /*out*/) const {
    kLog.notImplemented();
}

void X509Certificate::setIssuerKeyID(const ByteArray& /*id*/) {
    kLog.notImplemented();
}

void X509Certificate::fromPEMCert(const ByteArray& /*pem*/) {
    kLog.notImplemented();
}

}  // namespace QMPKI
