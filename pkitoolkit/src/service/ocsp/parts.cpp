/*
 * Checks the signatures of requests and responses against the certificates that the messages
 * themselves carry. Both overloads of isSignedByCarried encode the signed part and pass it to one
 * shared loop, together with a test of who may sign. The loop tries each certificate: it must be
 * readable, pass the test and have an RSA key that verifies the signature. A carried certificate
 * proves nothing by itself, so both tests demand an issuer from the toolkit's list.
 */
#include "pkitoolkit/src/service/ocsp/parts.h"

#include <optional>

#include "pkitoolkit/src/service/ocsp/codes.h"
#include "pkitoolkit/src/toolkit_main.h"
#include "pkitoolkit/src/x509/ca_list.h"
#include "pkitoolkit/src/x509/extensions/extended_key_usage.h"

namespace pkitoolkit::ocsp {
namespace {

using QMPKI::X509Certificate;
using Fitness = bool (*)(const X509Certificate&);

constinit const Logger kLog{"OCSP"};

// The purpose must be stated outright: a certificate without the extended key usage extension
// doesn't count as an OCSP signer.
bool isForOcspSigning(const X509Certificate& certificate) {
    const QMPKI::Extension* extension =
        findExtension(certificate.getRawCertificate()->get_tbsCertificate().get_extensions(),
                      extension_id::kExtendedKeyUsage);
    if (extension == nullptr) {
        return false;
    }
    const EncodedBuffer der(extension->get_extnValue().bytes());
    return ExtendedKeyUsage(&der, false).hasExtendedKeyUsage(kPurposeOcspSigning);
}

// A listed CA also issues its subscribers' certificates, and they must not answer in its name.
bool mayRespond(const X509Certificate& certificate) {
    // Held until the return, so that the issuer check and the CA list lookup run under one lock.
    const ToolkitLock lock(kLog);
    return hasListedIssuer(certificate) &&
           (isForOcspSigning(certificate) || CAList::contains(certificate));
}

// Nothing also for a certificate that cannot be read, or whose key is not RSA.
std::optional<RSAPublicKey> keyIfFit(const QMPKI::Certificate& carried, Fitness isFit) {
    // The exception is caught for each certificate, so one unreadable entry doesn't keep the loop
    // from trying the next.
    try {
        X509Certificate certificate;
        certificate.decode(&carried);
        return isFit(certificate) ? std::optional(rsaKeyOf(certificate)) : std::nullopt;
    } catch (const QMPKI::PKIException&) {
        return std::nullopt;
    }
}

template <class Signed>
bool verifiesWithCarried(const Signed& message, const ByteArray& signedPart, Fitness isFit) {
    const OssEncOID& algorithm = message.get_signatureAlgorithm().get_algorithm();
    // The list is optional and dereferenced unchecked, so callers must test certs_is_present
    // first. An empty list gives false.
    for (const QMPKI::Certificate& carried : *message.get_certs()) {
        std::optional<RSAPublicKey> key = keyIfFit(carried, isFit);
        if (key && verifies(*key, algorithm, signedPart, message.get_signature())) {
            return true;
        }
    }
    return false;
}

}  // namespace

void deliverHashes(const QMPKI::CertID& id, ByteArray* hashOid, ByteArray* issuerNameHash,
                   ByteArray* issuerKeyHash) {
    deliver(hashOid, id.get_hashAlgorithm().get_algorithm().getDotValNotation());
    deliver(issuerNameHash, id.get_issuerNameHash().bytes());
    deliver(issuerKeyHash, id.get_issuerKeyHash().bytes());
}

// Encodes the decoded structure anew. When verifying, this matches the bytes that were signed
// because DER allows just one encoding of a value.
ByteArray signedPartOf(const QMPKI::TBSRequest& request, Site site) {
    return withFailure<QMPKI::PKIException>(
        kLog, {kRequestDataNotEncoded, site}, "tbsrequest필드를 인코드하지 못했습니다."_ko,
        [&] { return encodeDer<QMPKI::TBSRequest_PDU>(kLog, request); });
}

ByteArray signedPartOf(const QMPKI::ResponseData& response, Site site) {
    return withFailure<QMPKI::PKIException>(
        kLog, {kResponseDataNotEncoded, site},
        "response의 responsedata필드를 인코드하지 못했습니다."_ko,
        [&] { return encodeDer<QMPKI::ResponseData_PDU>(kLog, response); });
}

// The tests run in this order because each guards the next: the signature must exist before its
// certificates are asked for, and they before the loop. Any certificate with a listed issuer may
// sign a request, while a response needs the stricter mayRespond.
bool isSignedByCarried(const QMPKI::OCSPRequest& request) {
    const QMPKI::Signature* signature = request.get_optionalSignature();
    return signature != nullptr && signature->certs_is_present() &&
           verifiesWithCarried(*signature, signedPartOf(request.get_tbsRequest()), hasListedIssuer);
}

bool isSignedByCarried(const QMPKI::BasicOCSPResponse& response) {
    return response.certs_is_present() &&
           verifiesWithCarried(response, signedPartOf(response.get_tbsResponseData()), mayRespond);
}

}  // namespace pkitoolkit::ocsp
