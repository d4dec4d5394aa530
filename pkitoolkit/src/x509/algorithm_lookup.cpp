// The digest and the signature engine that go with a certificate's signature algorithm.
#include "pkitoolkit/src/crypto/signature.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "pkitoolkit/src/util/util.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kDigestLog{"MessageDigest"};
constinit const Logger kSignatureLog{"Signature"};

OssEncOID algorithmOf(const Logger& log, const QMPKI::X509Certificate* certificate,
                      Site site = Site::current()) {
    if (certificate == nullptr) {
        log.fail<QMPKI::PKIException>({kValueNotSet, site},
                                      "인증서의 정보가 설정되지 않았습니다.!"_ko);
    }
    return certificate->getSignatureAlgorithmOID();
}

}  // namespace

MessageDigest* MessageDigest::getInstance(const QMPKI::X509Certificate* certificate) {
    const OssEncOID algorithm = algorithmOf(kDigestLog, certificate);
    const pki_algorithm_info* row = Util::find_algorithm_info_by_oid(&algorithm);
    if (row == nullptr) {
        kDigestLog.fail<QMPKI::NoSuchAlgorithmException>(
            kNotInitialized, "해당 알고리즘(%s)을 찾을수가 없습니다."_ko,
            algorithm.getDotValNotation());
    }
    return getInstance(row->hashAlgorithm);
}

Signature* Signature::getInstance(const QMPKI::X509Certificate* certificate) {
    const OssEncOID algorithm = algorithmOf(kSignatureLog, certificate);
    const pki_algorithm_info* row = Util::find_algorithm_info_by_oid(&algorithm);
    if (row == nullptr || row->keyAlgorithm == nullptr) {
        kSignatureLog.fail<QMPKI::PKIException>(kUnknownAlgorithm,
                                                "알수없는 알고리즘 식별자(%s)입니다."_ko,
                                                algorithm.getDotValNotation());
    }
    const char* padding = std::string_view(row->keyAlgorithm) == "RSA" ? "PKCS15" : "";
    return getInstance(
        platform::printfFormat("%s/%s/%s", row->keyAlgorithm, row->hashAlgorithm, padding).c_str());
}
