// The life of an OCSP object, and a client's building and sending of its request.
#include <optional>
#include <vector>

#include "pkitoolkit/src/service/ocsp/codes.h"
#include "pkitoolkit/src/service/ocsp/ocsp.h"
#include "pkitoolkit/src/service/ocsp/parts.h"
#include "pkitoolkit/src/toolkit_main.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/secure_random.h"
#include "pkitoolkit/src/x509/ca_list.h"
#include "pkitoolkit/src/x509/extensions/authority_info_access.h"
#include "pkitoolkit/src/x509/signed_object.h"

using namespace pkitoolkit;
using namespace pkitoolkit::ocsp;
using QMPKI::OCSPException;
using QMPKI::PKIException;
using QMPKI::X509Certificate;

namespace {

constinit const Logger kLog{"OCSP"};

constexpr int kNonceSize = 8;
constexpr std::string_view kOcspAccessMethod = "1.3.6.1.5.5.7.48.1";

// In the responders' form, which is not that of RFC 2560: the extension's own identifier stands as
// the method, and the URL as a DNS name.
QMPKI::Extension serviceLocatorOf(const ByteArray& issuerDn, const ByteArray& locator) {
    QMPKI::GeneralName location;
    location.set_dNSName(locator.view());
    const QMPKI::AccessDescription access(extension_id::kAuthorityInfoAccess, location);
    const QMPKI::ServiceLocator value(nameOf(issuerDn.c_str()), {access});
    const ByteArray der = withFailure<PKIException>(
        kLog, kServiceLocatorNotEncoded, "ServiceLocator(Extension)를 인코드하지 못했습니다."_ko,
        [&] { return encodeDer<QMPKI::ServiceLocator_PDU>(kLog, value); });
    return extensionOf(kServiceLocatorExtension, der);
}

// A copy, since the list may be replaced as soon as the lock is released.
std::optional<X509Certificate> listedIssuerOf(const X509Certificate& certificate,
                                              Site site = Site::current()) {
    const ToolkitLock lock(kLog, site);
    const X509Certificate* issuer = CAList::getIssuerCert(&certificate);
    return issuer != nullptr ? std::optional(*issuer) : std::nullopt;
}

std::vector<ByteArray> accessLocationsOf(const X509Certificate& certificate) {
    std::vector<ByteArray> locations;
    if (AuthorityInfoAccess* access = certificate.getAuthorityInfoAccess()) {
        for (int index = 0; index < access->getAccessDescriptionCount(); ++index) {
            locations.emplace_back(access->getAccessLocation(index));
        }
    }
    return locations;
}

std::string responderOf(const X509Certificate& certificate) {
    AuthorityInfoAccess* access = certificate.getAuthorityInfoAccess();
    if (access == nullptr || access->getAccessDescriptionCount() == 0) {
        kLog.fail<QMPKI::InvalidCertificatException>(
            kAuthorityInfoAccessMissing,
            "인증서안에 AuthorityInfoAccess 항목이 없으므로 OCSP 검증을 수행할 수 없습니다."_ko);
    }
    for (int index = 0; index < access->getAccessDescriptionCount(); ++index) {
        if (access->getAccessMethod(index) == kOcspAccessMethod) {
            return access->getAccessLocation(index);
        }
    }
    return access->getAccessLocation(0);
}

}  // namespace

OCSP::OCSP() {
    setLoggerName("OCSP");
    setTimeout(static_cast<unsigned>(serverTimeout().count()));
}

OCSP::OCSP(const OCSP& other) : OCSP() {
    held_ = other.held_;
}

OCSP& OCSP::operator=(const OCSP& other) {
    held_ = other.held_;
    return *this;
}

OCSP_RESPONSE_STATUS OCSP::ocspRequest(const ByteArray& certificate, ByteArray* response,
                                       const char* url) {
    try {
        requireGiven(kLog, response);
        const X509Certificate decoded = decodedCertificate(certificate);
        const std::string address = url != nullptr ? url : responderOf(decoded);
        addCertificate(certificate);
        addAcceptableResponse(nullptr);
        setRequestNonce();
        ByteArray der;
        encodeRequest(&der);

        response->clear();
        if (!request(HttpContentType::kOcspRequest, HttpContentType::kBinary, address.c_str(), &der,
                     response)) {
            kLog.error("OCSP 쿼리 전송에 실패하였습니다. : return = OCSP_RESPONSE_HTTP_failed "_ko);
            return OCSP_RESPONSE_HTTP_failed;
        }
        decodeResponse(*response);
        return static_cast<OCSP_RESPONSE_STATUS>(getResponseStatus());
    } catch (const PKIException& failure) {
        errorText_.assign("OCSP 검증 실패: "_ko + failure.what());
        kLog.error(std::string("PKIException occured : ") + errorText_.c_str());
        return OCSP_RESPONSE_exception;
    }
}

OCSP_RESPONSE_STATUS OCSP::ocspRequestFile(const char* path, ByteArray* response, const char* url) {
    return ocspRequest(withLoggedFailure(kLog, [&] { return loadFile(path); }), response, url);
}

void OCSP::setRequestorName(const ByteArray& dn) {
    tbsRequest().set_requestorName(directoryNameOf(nameOf(dn.c_str())));
}

void OCSP::setRequestorNameFromCert(const ByteArray& certificate) {
    withLoggedFailure(kLog,
                      [&] { setRequestorName(decodedCertificate(certificate).getSubjectDN()); });
}

bool OCSP::addRequest(const char* hashOid, const ByteArray& issuerName, const ByteArray& issuerDn,
                      const ByteArray& issuerKey, const char* serial, const ByteArray& locator) {
    withLoggedFailure(kLog, [&] {
        const OssEncOID hash = parseOid(kLog, hashOid);
        QMPKI::Request entry({QMPKI::AlgorithmIdentifier(hash), digestOf(hash, issuerName).view(),
                              digestOf(hash, issuerKey).view(), numberOfHex(serial)});
        if (!locator.isEmpty()) {
            entry.set_singleRequestExtensions({serviceLocatorOf(issuerDn, locator)});
        }
        tbsRequest().get_requestList().prepend(std::move(entry));
    });
    return true;
}

void OCSP::addCertificate(const ByteArray& der) {
    const auto certificate = withLoggedFailure(kLog, [&] { return decodedCertificate(der); });
    const auto add = [&] {
        const ByteArray issuerDn(certificate.getIssuerName());
        const auto issuer = listedIssuerOf(certificate);
        if (!issuer) {
            kLog.fail<PKIException>(kCaInfoMissing, "issuer 인증서를 찾을 수 없습니다.%s"_ko,
                                    issuerDn.c_str());
        }
        ByteArray issuerName;
        ByteArray issuerKey;
        issuer->getSubjectDNEncoded(&issuerName);
        rsaKeyOf(*issuer).getSubjectPublicKey(&issuerKey);

        const std::string serial = certificate.getSerialNumber();
        const std::vector<ByteArray> locations = accessLocationsOf(certificate);
        for (const ByteArray& location : locations) {
            if (!location.isEmpty()) {
                addServiceLocator(serial.c_str(), issuerDn, location);
            }
        }
        addRequest(certificate.getHashAlgorithmOID().getDotValNotation().c_str(), issuerName,
                   issuerDn, issuerKey, serial.c_str(),
                   locations.empty() ? ByteArray() : locations.back());
    };
    withLoggedFailure(kLog, add, "PKIException occured : ");
}

void OCSP::addCertificateFile(const char* path) {
    withLoggedFailure(kLog, [&] { addCertificate(loadFile(path)); });
}

void OCSP::addServiceLocator(const char* serial, const ByteArray& issuerDn,
                             const ByteArray& locator) {
    QMPKI::Request* entry = firstAbout(tbsRequest().get_requestList(), serial);
    if (entry == nullptr) {
        kLog.debug(" 적절한 OCSP 서버의 위치를 찾지 못했습니다. : return"_ko);
        return;
    }
    const QMPKI::Extension extension = serviceLocatorOf(issuerDn, locator);
    entry->ensure_singleRequestExtensions().prepend(extension);
}

void OCSP::addAcceptableResponse(const ByteArray* oid) {
    const ByteArray der = withFailure<PKIException>(
        kLog, kAcceptableResponsesNotEncoded,
        "AcceptableResponse(Extension)을 인코드하지 못했습니다."_ko, [&] {
            const bool given = oid != nullptr && !oid->isEmpty();
            const QMPKI::AcceptableResponses types{given ? parseOid(kLog, oid->c_str())
                                                         : QMPKI::oid::id_pkix_ocsp_basic};
            return encodeDer<QMPKI::AcceptableResponses_PDU>(kLog, types);
        });
    tbsRequest().ensure_requestExtensions().prepend(
        extensionOf(kAcceptableResponsesExtension, der));
}

void OCSP::setRequestNonce() {
    ByteArray nonce;
    withLoggedFailure(kLog, [&] { SecureRandom::generateRandom(kNonceSize, nonce); });
    held_.nonce = platform::toBytes(nonce.view());
    // Bare, as RFC 2560 left open; RFC 6960 wraps it in an OCTET STRING.
    tbsRequest().ensure_requestExtensions().prepend(extensionOf(kNonceExtension, nonce));
}

void OCSP::setRequestSignature(const ByteArray& certificate, const ByteArray& encryptedKey,
                               const char* password) {
    withLoggedFailure(kLog, [&] {
        const X509Certificate signer = decodedCertificate(certificate);
        setRequestorName(signer.getSubjectDN());
        const ByteArray signedPart = signedPartOf(tbsRequest());
        const OssEncOID algorithm(signer.getSignatureAlgorithmOIDstr());
        RSAPrivateKey key = decryptedKey(encryptedKey, password);
        const ByteArray signature = makeSignature(algorithm, key, signedPart);

        requestSignature().set_signatureAlgorithm(QMPKI::AlgorithmIdentifier(algorithm));
        requestSignature().set_signature(signature.view());
        addSignatureCert(signer.getRawCertificate());
    });
}

void OCSP::setRequestSignatureFile(const char* certificatePath, const char* keyPath,
                                   const char* password) {
    withLoggedFailure(kLog, [&] {
        const ByteArray certificate = loadFile(certificatePath);
        setRequestSignature(certificate, loadFile(keyPath), password);
    });
}

void OCSP::addSignatureCert(const QMPKI::Certificate* certificate) {
    const QMPKI::Certificate& added = requireGiven(kLog, certificate);
    requestSignature().ensure_certs().prepend(added);
}

QMPKI::Signature& OCSP::requestSignature() {
    if (!held_.request.optionalSignature_is_present()) {
        held_.request.set_optionalSignature({});
    }
    return *held_.request.get_optionalSignature();
}

void OCSP::encodeRequest(ByteArray* out) const {
    if (getRequestCount() == 0) {
        kLog.fail<OCSPException>(kStatusRequestNotEncoded, "OCSP의 TBSRequest가 없습니다."_ko);
    }
    withFailure<OCSPException>(
        kLog, kStatusRequestNotEncoded, "request데이터를 생성하는데 실패하였습니다. %s"_ko,
        [&] { deliver(out, encodeDer<QMPKI::OCSPRequest_PDU>(kLog, held_.request)); });
}

void OCSP::encodeRequestFile(const char* path) const {
    withLoggedFailure(kLog, [&] {
        ByteArray der;
        encodeRequest(&der);
        FileUtil::save(path, der, false);
    });
}
