// A responder's building and signing of a response.
#include "pkitoolkit/src/service/ocsp/codes.h"
#include "pkitoolkit/src/service/ocsp/ocsp.h"
#include "pkitoolkit/src/service/ocsp/parts.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/x509/extensions/key_identifiers.h"
#include "pkitoolkit/src/x509/signed_object.h"

using namespace pkitoolkit;
using namespace pkitoolkit::ocsp;
using QMPKI::SingleResponse;

namespace {

constinit const Logger kLog{"OCSP"};

// The text goes on as it is, with no check of its format here, so callers must pass
// GeneralizedTime notation.
OssGeneralizedTime timeOf(const ByteArray& text) {
    return OssGeneralizedTime(text.c_str());
}

// CertStatus is a choice, so exactly one arm is set. Good and unknown are ASN.1 NULLs, for which
// the 0 is a mere placeholder. Any number other than the good and revoked codes ends up as
// unknown, and the time and reason are read only for revoked.
QMPKI::CertStatus statusOf(int status, const ByteArray& revocationTime, int revocationReason) {
    QMPKI::CertStatus value;
    if (status == kCertStatusGood) {
        value.set_good(0);
    } else if (status == kCertStatusRevoked) {
        value.set_revoked(
            {timeOf(revocationTime), static_cast<QMPKI::CRLReason>(revocationReason)});
    } else {
        value.set_unknown(0);
    }
    return value;
}

// The identifier is read from the certificate's extension, not computed from its key, so a
// certificate without that extension is a failure here.
ByteArray keyIdentifierOf(const QMPKI::X509Certificate& certificate) {
    ByteArray id;
    requireGiven(kLog, certificate.getSubjectKeyID(),
                 "인증서에 SubjectKeyIdentifier 필드가 없습니다."_ko)
        .getSubjectKeyIdentifier(&id);
    return id;
}

}  // namespace

// This is the status of the whole exchange, held outside the signed data; setResponseCertStatus
// sets that of a single certificate. The number is cast as it stands, so it must be a value of
// OCSPResponseStatus.
void OCSP::setResponseStatus(int status) {
    held_.response.set_responseStatus(static_cast<QMPKI::OCSPResponseStatus>(status));
}

// The responder ID is part of the response data that gets signed, so it must be set before
// setResponseSignature. It is a choice: a later call for the key replaces the name, and the other
// way round.
void OCSP::setResponderIDbyName(const ByteArray& dn) {
    responseData().get_responderID().set_byName(nameOf(dn.c_str()));
}

void OCSP::setResponderIDbyKey(const ByteArray& key) {
    // The argument is hashed here, so byKey receives the 20-byte SHA-1 digest and not the bytes
    // passed in.
    responseData().get_responderID().set_byKey(digestOf(QMPKI::oid::id_sha1, key).view());
}

void OCSP::setResponderIDFromCert(const ByteArray& certificate, bool byName) {
    withLoggedFailure(kLog, [&] {
        const QMPKI::X509Certificate responder = decodedCertificate(certificate);
        if (byName) {
            setResponderIDbyName(responder.getSubjectDN());
        } else {
            setResponderIDbyKey(keyIdentifierOf(responder));
        }
    });
}

// The time belongs to the signed data too, so changing it after signing makes the signature stale.
void OCSP::setproductAtTime(const ByteArray& time) {
    responseData().set_producedAt(timeOf(time));
}

// Starts the answer for one certificate and must precede the setters that take a serial, since
// they only change answers already in the list. The OID is dotted text and the serial hexadecimal
// text, while the two hashes are raw bytes.
void OCSP::setResponseCertID(const ByteArray& hashOid, const ByteArray& issuerNameHash,
                             const ByteArray& issuerKeyHash, const ByteArray& serial) {
    withLoggedFailure(kLog, [&] {
        SingleResponse answer;
        answer.set_certID({QMPKI::AlgorithmIdentifier(parseOid(kLog, hashOid.c_str())),
                           issuerNameHash.view(), issuerKeyHash.view(),
                           numberOfHex(serial.c_str())});
        // New answers go to the front: adding serial 01 and then 02 gives the order 02, 01, so
        // index 0 is the one added last.
        responseData().get_responses().prepend(std::move(answer));
    });
}

// An unknown serial changes nothing and isn't reported. The issuer isn't compared, so if two
// answers share a serial, both get the status.
void OCSP::setResponseCertStatus(const ByteArray& serial, int status,
                                 const ByteArray& revocationTime, int revocationReason) {
    for (SingleResponse& answer : about(responseData().get_responses(), serial.c_str())) {
        answer.set_certStatus(statusOf(status, revocationTime, revocationReason));
    }
}

void OCSP::setResponseThisUpdate(const ByteArray& serial, const ByteArray& time) {
    for (SingleResponse& answer : about(responseData().get_responses(), serial.c_str())) {
        answer.set_thisUpdate(timeOf(time));
    }
}

// nextUpdate is optional. If this is not called the field stays absent, and getNextUpdateTimeVal
// finds nothing in that answer.
void OCSP::setResponseNextUpdate(const ByteArray& serial, const ByteArray& time) {
    for (SingleResponse& answer : about(responseData().get_responses(), serial.c_str())) {
        answer.set_nextUpdate(timeOf(time));
    }
}

void OCSP::setResponseSingleExtension(const ByteArray& serial, const ByteArray& oid,
                                      const ByteArray& value, bool critical) {
    const QMPKI::Extension extension = extensionOf(parseOid(kLog, oid.c_str()), value, critical);
    for (SingleResponse& answer : about(responseData().get_responses(), serial.c_str())) {
        // Replaces the answer's whole extension list, so anything added earlier by
        // setSingleResponseExtension is lost. To have both, call this one first.
        answer.set_singleExtensions({extension});
    }
}

// Adds to the extensions already there, creating the list if needed. The value is taken from a C
// string and so ends at the first zero byte; binary values with zeros need
// setResponseSingleExtension.
void OCSP::setSingleResponseExtension(const ByteArray& serial, const ByteArray& oid,
                                      const ByteArray& text) {
    const QMPKI::Extension extension =
        extensionOf(parseOid(kLog, oid.c_str()), platform::asBytes(text.c_str()));
    for (SingleResponse& answer : about(responseData().get_responses(), serial.c_str())) {
        answer.ensure_singleExtensions().prepend(extension);
    }
}

// The extension applies to the response as a whole, not to one answer, and is signed with it.
void OCSP::setResponseExtension(const ByteArray& oid, const ByteArray& value) {
    const QMPKI::Extension extension = extensionOf(parseOid(kLog, oid.c_str()), value);
    responseData().ensure_responseExtensions().prepend(extension);
}

// Signs the DER of the response data as it stands now, so all setters of that data must have run
// before. The signature, its algorithm and the certificates lie outside the signed part and can be
// stored afterwards.
void OCSP::setResponseSignature(const ByteArray& certificate, const ByteArray& encryptedKey,
                                const ByteArray& password, const ByteArray& signatureOid,
                                const QList<ByteArray>*) {
    withLoggedFailure(kLog, [&] {
        const OssEncOID algorithm = parseOid(kLog, signatureOid.c_str());
        const QMPKI::X509Certificate signer = decodedCertificate(certificate);
        const ByteArray signedPart = signedPartOf(responseData());
        RSAPrivateKey key = decryptedKey(encryptedKey, password);

        // Parsing, decoding, encoding and key decryption are all done before this first change to
        // held_.basic, so a failure in any of them leaves an earlier signature whole.
        held_.basic.set_signature(makeSignature(algorithm, key, signedPart).view());
        held_.basic.set_signatureAlgorithm(QMPKI::AlgorithmIdentifier(algorithm));
        // verifyResponse looks for the signer among the carried certificates, so the signer's own
        // must go along. Signing again prepends it once more.
        addResponseSignatureCert(signer.getRawCertificate());
    });
}

void OCSP::setResponseSignatureFile(const ByteArray& certificatePath, const ByteArray& keyPath,
                                    const ByteArray& password, const ByteArray& signatureOid,
                                    const QList<ByteArray>*) {
    withLoggedFailure(kLog, [&] {
        const ByteArray certificate = loadFile(certificatePath.charData());
        setResponseSignature(certificate, loadFile(keyPath.charData()), password, signatureOid);
    });
}

void OCSP::addResponseSignatureCert(const QMPKI::Certificate* certificate) {
    // The null check comes before ensure_certs, so a missing certificate doesn't leave an empty
    // list behind in the message.
    const QMPKI::Certificate& added = requireGiven(kLog, certificate);
    held_.basic.ensure_certs().prepend(added);
}

// Encodes in two layers: the basic response becomes DER, and that DER becomes the octets inside
// the outer response. Each layer fails with its own code and exception type, which tells the
// caller where it broke.
bool OCSP::encodeResponse(ByteArray* out) {
    const ByteArray basic = withFailure<QMPKI::PKIException>(
        kLog, kBasicResponseNotEncoded, "basicResponse 생성 실패"_ko,
        [&] { return encodeDer<QMPKI::BasicOCSPResponse_PDU>(kLog, held_.basic); });
    // Must come between the two encodings. It overwrites the bytes of an earlier call, so encoding
    // again after a change picks up the present held_.basic.
    held_.response.set_responseBytes({QMPKI::oid::id_pkix_ocsp_basic, basic.view()});
    withFailure<QMPKI::OCSPException>(
        kLog, kStatusResponseNotEncoded, "response데이터를 생성하는데 실패하였습니다."_ko,
        [&] { deliver(out, encodeDer<QMPKI::OCSPResponse_PDU>(kLog, held_.response)); });
    return true;
}

bool OCSP::encodeResponseFile(const ByteArray& path) {
    return withLoggedFailure(kLog, [&] {
        ByteArray der;
        // The file is written only after encoding has succeeded, and a save that reports zero or
        // less counts as failure.
        return encodeResponse(&der) && FileUtil::save(path.charData(), der, true) > 0;
    });
}
