// The time-stamp protocol (RFC 3161), for a requester and for an authority. An object holds one
// request, one response and one TSTInfo, and serves one thread.
//
// Decoding proves only that a token was signed with the key of a certificate that it carries. A
// token that carries none, which is what a request without `setCertReq(true)` gets, is NOT checked
// at all. Before relying on a token, call `verifyToken` with the stamped data, compare the nonces,
// and judge the certificate from `getResponseTSACert`: chain, purpose, validity and revocation.
//
// Failures are `TSAException` or plain `PKIException` (codes.h). Texts are CP949, identifiers
// dotted, and numbers "0x" with lower-case digits. An output stays as it was if its value is
// absent.
#pragma once

#include <QList>

#include "pkitoolkit/src/asn1/modules/tsp.h"
#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/util/algorithm_info.h"
#include "pkitoolkit/src/util/http_pki.h"

namespace QMPKI {
class CMSSignedData;
}

// After a failure, `getErrorInfo` tells more.
enum TSA_ERROR_TYPE : int {
    TSA_SUCCESS = 0,
    TSA_HTTP_ERROR = 1,
    // The answer is malformed, or its token is missing or wrongly signed.
    TSA_RESPONSE_ERROR = 2,
    // Any status but "granted".
    TSA_STATUS_ERROR = 3,
};

class PKI_API TSA : public HttpPki {
public:
    TSA();
    // Copies take the messages, not the connection or its settings.
    TSA(const TSA& other);
    TSA& operator=(const TSA& other);

    // The request.

    void setReqVersion(int version) { held_.request.set_version(version); }
    int getReqVersion() const { return held_.request.get_version(); }
    // All three switch `setCertReq` off. With `isHash`, the data is the finished digest.
    void setRequestMessageImprint(const ByteArray& data, AlgorithmType hash, bool isHash);
    void setRequestMessageImprint(const char* path, AlgorithmType hash, bool isHash);
    void setRequestMessageImprint(const ByteArray& der);
    void getRequestMessageImprint(ByteArray* hashOid, ByteArray* hash) const;
    void getRequestMessageImprint(ByteArray* der) const;
    void setReqPolicyIdDotVal(const char* oid);
    void getReqPolicyIdDotVal(ByteArray* out) const;
    // Draws a new one.
    int setRequestNonce();
    void getRequestNonce(ByteArray* out) const;
    void setCertReq(bool on) { held_.request.set_certReq(on ? 1 : 0); }
    bool isCertRequest() const { return held_.request.certReq_or_default() != 0; }
    // Goes in front of the earlier ones.
    int addExtession(const char* oid, const ByteArray& value, bool critical);
    int encodeRequest(ByteArray* out) const;
    bool encodeRequestFile(const char* path) const;
    bool decodeRequest(const ByteArray& der);
    bool decodeRequestFile(const ByteArray& path);

    // The exchange, which ends with `decodeResponse`. Both outputs must be given, so nothing is
    // ever written to `responsePath`.

    TSA_ERROR_TYPE timeStampRequest(const char* url, const ByteArray& request, ByteArray* response,
                                    ByteArray* token, const char* responsePath = nullptr);
    TSA_ERROR_TYPE timeStampRequestFile(const char* url, const char* requestPath,
                                        ByteArray* response, ByteArray* token,
                                        const char* responsePath = nullptr);

    // Reading a response and its token.

    // `token` receives the ContentInfo before it is checked, and so also when that fails.
    TSA_ERROR_TYPE decodeResponse(const ByteArray& der, ByteArray* token);
    TSA_ERROR_TYPE decodeResponseFile(const char* path, ByteArray* token);
    int decodeTimeStampToken(const ByteArray& token);
    int decodeTimeStampTokenFile(const char* path);
    int getResponseStatus() const { return held_.response.get_status().get_status(); }
    // The first string, in UTF-8.
    bool getStatusString(ByteArray* out) const;
    void getRespTimeStampToken(ByteArray* out) const;
    void getRespContentType(OssEncOID* out) const;
    // The bare SignedData.
    void getResponseContent(ByteArray* out) const;
    void saveResponseSigendData(const ByteArray& path) const;
    // Empty if the token carries none.
    void getResponseTSACert(ByteArray* out) const;
    // What the first signer's signingCertificate attribute names.
    void getSigningCertificate(ByteArray* issuerDn, ByteArray* serial) const;

    // False for a token without its signer's certificate; a wrong signature is 6510. `content`
    // receives the TSTInfo.
    [[nodiscard]] bool verifyResponse() const;
    [[nodiscard]] bool verifyToken(const ByteArray& token, ByteArray* content) const;
    // First compares `data` with the imprint of the HELD TSTInfo: decode the same token before.
    [[nodiscard]] bool verifyToken(const ByteArray& token, ByteArray* content,
                                   const ByteArray& data) const;

    // Reading the TSTInfo.

    bool decodeTstInfo(const ByteArray& der);
    int getTSTInfoVersion() const { return held_.info.get_version(); }
    // The identifier's content octets, with a NUL behind them; null while there is none.
    const char* getTSTInfoPolicyId() const;
    void getRespMessageImprint(ByteArray* hashOid, ByteArray* hash) const;
    void getRespMessageImprint(ByteArray* der) const;
    void getTSTInfoSerialNumber(ByteArray* out) const;
    void getGenTime(ByteArray* out) const;
    void getAccuracySecond(int* out) const;
    void getAccuracyMillis(unsigned int* out) const;
    void getAccuracyMicros(unsigned int* out) const;
    bool isOrdering() const { return held_.info.ordering_or_default() != 0; }
    void getResponseNonce(ByteArray* out) const;
    void getResponseTSAName(ByteArray* out) const;

    // An authority fills the TSTInfo, sets the status, signs, and encodes.

    void setTSTInfoVersion(int version) { held_.info.set_version(version); }
    void setResponseVersion(int version) { setTSTInfoVersion(version); }
    void setRespPolicyIdDotVal(const ByteArray& oid);
    void setRespMessageImprint(const ByteArray& hashOid, const ByteArray& hash);
    void setRespMessageImprint(const ByteArray& der);
    // The content octets of the INTEGER.
    void setRespSerialNumber(const ByteArray& octets);
    void setRespGeneralTime(const ByteArray& text);
    // A zero `millis` or `micros` is left out.
    void setAccuracyResp(int seconds, unsigned int millis, unsigned int micros);
    void setResponseOrdering(bool on) { held_.info.set_ordering(on ? 1 : 0); }
    // An unsigned big-endian number.
    void setResponseNonce(const ByteArray& bytes);
    void setResponseTSA(const ByteArray& dn);
    void setResponseTSAFromCert(const ByteArray& certificate);
    void addRespExtession(const char* oid, const ByteArray& value, bool critical);
    bool encodeTstInfo(ByteArray* out) const;

    // An empty `text` and a negative `failureBit` are left out.
    void setResponseStatus(int status, const ByteArray& text, int failureBit);
    // `certificatePaths` names further certificates to carry, and may be null.
    void setResponseSignature(const ByteArray& certificate, const ByteArray& encryptedKey,
                              const char* password, const char* signatureOid,
                              const QList<ByteArray>* certificatePaths);
    void setResponseSignatureFile(const char* certificatePath, const char* keyPath,
                                  const char* password, const char* signatureOid,
                                  const QList<ByteArray>* certificatePaths);
    void encodeResponse(ByteArray* out);
    void encodeResponseFile(const ByteArray& path);

    // Only says that there is no such text.
    const char* toString();

private:
    // Not `ByteArray`s, whose assignment would keep the old bytes in place of none.
    struct Held {
        QMPKI::TimeStampReq request;
        QMPKI::TimeStampResp response;
        QMPKI::TSTInfo info;
        platform::Bytes signedToken;
        platform::Bytes tsaCertificate;
        platform::Bytes signingCertificateAttribute;
    };

    void readToken(QMPKI::CMSSignedData& token);

    Held held_;
};
