// The online certificate status protocol (RFC 2560), for a client and for a responder. An object
// holds one request and one response, and serves one thread.
//
// Neither `ocspRequest` nor `decodeResponse` checks anything: before believing a status, call
// `verifyResponse` and `nonceCheck`. Even then these are NOT checked: that the responder belongs to
// the certificate's own CA, the validity and revocation of the responder's certificate, the update
// times, and the issuer hashes, since the readers match by serial number alone.
//
// Failures are `OCSPException` or plain `PKIException` (codes.h). Texts are CP949 and identifiers
// dotted. A serial number is "0x" with lower-case digits and is compared as text; null selects the
// first entry. What is added to a list goes in front. An output stays as it was if its value is
// absent.
#pragma once

#include <QList>
#include <string>

#include "pkitoolkit/src/asn1/modules/ocsp.h"
#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/util/http_pki.h"

// From 0 up, a response's own status. After a negative one, `getErrorInfo` tells more.
enum OCSP_RESPONSE_STATUS : int {
    OCSP_RESPONSE_exception = -3,
    OCSP_RESPONSE_HTTP_failed = -2,
    OCSP_RESPONSE_successful = 0,
    OCSP_RESPONSE_malformedRequest = 1,
    OCSP_RESPONSE_internalError = 2,
    OCSP_RESPONSE_tryLater = 3,
    OCSP_RESPONSE_sigRequired = 5,
    OCSP_RESPONSE_unauthorized = 6,
};

enum OCSP_CERT_STATUS : int {
    kCertStatusAbsent = -1,
    kCertStatusGood = 1,
    kCertStatusRevoked = 2,
    kCertStatusUnknown = 3,
};

class PKI_API OCSP : public HttpPki {
public:
    OCSP();
    // Copies take the messages, not the connection or its settings.
    OCSP(const OCSP& other);
    OCSP& operator=(const OCSP& other);

    // Adds the certificate and a nonce to the request, posts it, and decodes the answer. Without
    // `url` it asks the responder that the certificate names. Only loading the file throws.
    OCSP_RESPONSE_STATUS ocspRequest(const ByteArray& certificate, ByteArray* response,
                                     const char* url);
    OCSP_RESPONSE_STATUS ocspRequestFile(const char* path, ByteArray* response, const char* url);

    // Building a request. Sign it last.

    void setRequestOcspVersion(int version) { tbsRequest().set_version(version); }
    void setRequestorName(const ByteArray& dn);
    void setRequestorNameFromCert(const ByteArray& certificate);
    // `issuerName` and `issuerKey` are hashed here. An empty `locator` is left out.
    bool addRequest(const char* hashOid, const ByteArray& issuerName, const ByteArray& issuerDn,
                    const ByteArray& issuerKey, const char* serial, const ByteArray& locator);
    // Its issuer must be in `CAList`, or it is 2010.
    void addCertificate(const ByteArray& der);
    void addCertificateFile(const char* path);
    void addServiceLocator(const char* serial, const ByteArray& issuerDn, const ByteArray& locator);
    // Null or empty is the basic response.
    void addAcceptableResponse(const ByteArray* oid);
    // Draws a new one, which `nonceCheck` then expects.
    void setRequestNonce();
    void setRequestSignature(const ByteArray& certificate, const ByteArray& encryptedKey,
                             const char* password);
    void setRequestSignatureFile(const char* certificatePath, const char* keyPath,
                                 const char* password);
    void addSignatureCert(const QMPKI::Certificate* certificate);
    // `nonceCheck` still expects the last nonce.
    void clearRequest() { held_.request = {}; }
    void encodeRequest(ByteArray* out) const;
    // Does not overwrite.
    void encodeRequestFile(const char* path) const;

    // Reading a request.

    bool decodeRequest(const ByteArray& der);
    bool decodeRequestFile(const ByteArray& path);
    int getRequestCount() const { return static_cast<int>(tbsRequest().get_requestList().size()); }
    void getRequestFromList(int index, ByteArray* hashOid, ByteArray* issuerNameHash,
                            ByteArray* issuerKeyHash, ByteArray* serial) const;
    void getRequesterName(ByteArray* out) const;
    void getRequestNonce(ByteArray* out) const;
    void getAcceptableResponse(ByteArray* extensionOid, ByteArray* responseType) const;
    void getServiceLocator(const char* serial, ByteArray* out) const;
    void getRequestSignature(ByteArray* out) const;
    // Whether it was signed with a carried certificate that a CA of `CAList` issued.
    [[nodiscard]] bool verifyRequest() const;

    // Reading a response. Returned texts belong to the object.

    void decodeResponse(const ByteArray& der);
    void decodeResponseFile(const char* path);
    // Whether it was signed with a carried certificate that a CA of `CAList` issued, and that is
    // either for OCSP signing or itself in the list.
    [[nodiscard]] bool verifyResponse() const;
    // Whether it echoes the last `setRequestNonce`: an extension passes when its value begins with
    // the nonce's bytes, which travel bare, not in an OCTET STRING. An answer without extensions
    // passes only when no nonce was drawn.
    [[nodiscard]] bool nonceCheck() const;
    int getResponseStatus() const { return static_cast<int>(held_.response.get_responseStatus()); }
    // Null without response bytes.
    const char* getResponseType();
    // producedAt.
    const char* getGeneralizedTimeValue() const;
    void getResponderIDbyName(ByteArray* out) const;
    // The octets with a NUL behind them, or null. They may hold one too: prefer the second form.
    const char* getResponderIDbyKey() const;
    void getResponderIDbyKey(ByteArray* out) const;
    void getResponseNonce(ByteArray* out) const;
    bool getArchiveCutoffValue(ByteArray* out) const;
    int getResponseCertIDCount() const;
    // Here `serial` receives the content octets, not their text.
    void getResponseCertID(int index, ByteArray* hashOid, ByteArray* issuerNameHash,
                           ByteArray* issuerKeyHash, ByteArray* serial) const;
    // Whether any answer about the serial is "good"; a null serial means any answer at all.
    bool isStatusGoodFromSerialNum(const char* serial) const;
    // An `OCSP_CERT_STATUS`.
    int getCertStatus(const char* serial) const;
    bool getRevocationTime(const char* serial, ByteArray* out) const;
    // Its name in RFC 5280. False also when the responder gave none.
    bool getRevocationReason(const char* serial, ByteArray* out) const;
    bool getThisUpdateTimeVal(const char* serial, ByteArray* out) const;
    bool getNextUpdateTimeVal(const char* serial, ByteArray* out) const;
    // The CRL reference. False only for a good certificate.
    bool getCrlEntryExtension(const char* serial, ByteArray* out) const;

    // Building a response. Sign it last. A setter with a serial changes every answer about it.

    void setResponseStatus(int status);
    void setResponseOCSPVersion(int version) { responseData().set_version(version); }
    void setResponderIDbyName(const ByteArray& dn);
    // `key` is hashed here.
    void setResponderIDbyKey(const ByteArray& key);
    // By key, it hashes the certificate's key identifier, not its key.
    void setResponderIDFromCert(const ByteArray& certificate, bool byName);
    void setproductAtTime(const ByteArray& time);
    // Adds an answer, which still needs its status and thisUpdate.
    void setResponseCertID(const ByteArray& hashOid, const ByteArray& issuerNameHash,
                           const ByteArray& issuerKeyHash, const ByteArray& serial);
    // `status` is an `OCSP_CERT_STATUS`; time and reason count for a revoked certificate only.
    void setResponseCertStatus(const ByteArray& serial, int status, const ByteArray& revocationTime,
                               int revocationReason);
    void setResponseThisUpdate(const ByteArray& serial, const ByteArray& time);
    void setResponseNextUpdate(const ByteArray& serial, const ByteArray& time);
    void setResponsethisUpdate(const ByteArray& serial, const ByteArray& time) {
        setResponseThisUpdate(serial, time);
    }
    void setResponsenextUpdate(const ByteArray& serial, const ByteArray& time) {
        setResponseNextUpdate(serial, time);
    }
    // Replaces the answer's extensions.
    void setResponseSingleExtension(const ByteArray& serial, const ByteArray& oid,
                                    const ByteArray& value, bool critical);
    // Adds one, whose value ends at the text's first NUL.
    void setSingleResponseExtension(const ByteArray& serial, const ByteArray& oid,
                                    const ByteArray& text);
    void setResponseExtension(const ByteArray& oid, const ByteArray& value);
    // The last argument is not read: `addResponseSignatureCert` adds further certificates.
    void setResponseSignature(const ByteArray& certificate, const ByteArray& encryptedKey,
                              const ByteArray& password, const ByteArray& signatureOid,
                              const QList<ByteArray>* = nullptr);
    void setResponseSignatureFile(const ByteArray& certificatePath, const ByteArray& keyPath,
                                  const ByteArray& password, const ByteArray& signatureOid,
                                  const QList<ByteArray>* = nullptr);
    void addResponseSignatureCert(const QMPKI::Certificate* certificate);
    // Needs a signed basic response, whatever the status is.
    bool encodeResponse(ByteArray* out);
    bool encodeResponseFile(const ByteArray& path);

private:
    struct Held {
        QMPKI::OCSPRequest request;
        QMPKI::OCSPResponse response;
        QMPKI::BasicOCSPResponse basic;
        platform::Bytes nonce;
    };

    QMPKI::TBSRequest& tbsRequest() { return held_.request.get_tbsRequest(); }
    const QMPKI::TBSRequest& tbsRequest() const { return held_.request.get_tbsRequest(); }
    QMPKI::ResponseData& responseData() { return held_.basic.get_tbsResponseData(); }
    const QMPKI::ResponseData& responseData() const { return held_.basic.get_tbsResponseData(); }
    QMPKI::Signature& requestSignature();

    Held held_;
    std::string responseType_;
};
