// One message of the certificate management protocol (RFC 4210, with CRMF requests of RFC 4211),
// in the profile that the authorities of the national scheme speak: protocol version 1, a
// password-based MAC with fixed parameters or a signature for protection, and the subscriber's
// encrypted virtual ID among the registration data.
//
// A message is built once (header, one body, protection, in that order) and then encoded, or
// decoded once and read. Failures are `CMPException` with the operation's code (codes.h), whose
// text ends with the inner failure's. Texts are CP949.
//
// Reading an answer checks nothing by itself: `verifyProtection` tells whether the MAC or the
// signature holds, and only the key given to it makes that mean anything.
#pragma once

#include <QString>
#include <memory>

#include "pkitoolkit/src/asn1/modules/cmp.h"
#include "pkitoolkit/src/asn1/modules/crmf.h"
#include "pkitoolkit/src/asn1/modules/identity.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/util/byte_array.h"
#include "pkitoolkit/src/x509/certificate.h"

namespace QMPKI {
class DateTime;
}

enum PKIXCMP_PVNO : int { PKIXCMP_PVNO_1999 = 1, PKIXCMP_PVNO_2000 = 2 };

// The alternative of the body, counted from 1 in the order of RFC 4210.
enum PKIXCMP_MESSAGETYPE : int {
    PKIXCMP_IR = 1,
    PKIXCMP_IP,
    PKIXCMP_CR,
    PKIXCMP_CP,
    PKIXCMP_P10CR,
    PKIXCMP_POPDECC,
    PKIXCMP_POPDECR,
    PKIXCMP_KUR,
    PKIXCMP_KUP,
    PKIXCMP_KRR,
    PKIXCMP_KRP,
    PKIXCMP_RR,
    PKIXCMP_RP,
    PKIXCMP_CCR,
    PKIXCMP_CCP,
    PKIXCMP_CKUANN,
    PKIXCMP_CANN,
    PKIXCMP_RANN,
    PKIXCMP_CRLANN,
    PKIXCMP_PKICONF,
    PKIXCMP_NESTED,
    PKIXCMP_GENM,
    PKIXCMP_GENP,
    PKIXCMP_ERROR,
    PKIXCMP_CERTCONF,
    PKIXCMP_POLLREQ,
    PKIXCMP_POLLREP,
};

// The bit of ReasonFlags (RFC 5280) that a revocation request sets.
enum PKIXCMP_REVOCATION_REASON : int {
    PKIXCMP_REASON_UNUSED = 0,
    PKIXCMP_REASON_KEY_COMPROMISE = 1,
    PKIXCMP_REASON_CA_COMPROMISE = 2,
    PKIXCMP_REASON_AFFILIATION_CHANGED = 3,
    PKIXCMP_REASON_SUPERSEDED = 4,
    PKIXCMP_REASON_CESSATION_OF_OPERATION = 5,
    PKIXCMP_REASON_CERTIFICATE_HOLD = 6,
    PKIXCMP_REASON_PRIVILEGE_WITHDRAWN = 7,
    PKIXCMP_REASON_AA_COMPROMISE = 8,
};

// Which certificates a request asks for.
enum CMP_GEN_CERT_FLAG : int { CMP_GEN_SIGN = 0, CMP_GEN_KM = 1, CMP_GEN_BOTH = 2 };

// The generated record and views into it. Setters of bodies take the value given; `setHeader`
// copies. Encoding and decoding fail with `ASN1EncodingException` 2002 and
// `ASN1DecodingException` 2001; a failed decoding leaves the message as it was.
class PKI_API PKIXCMP_Impl {
public:
    void setHeader(const QMPKI::PKIHeader& header) { message_.set_header(header); }
    QMPKI::PKIHeader* getHeader() { return &message_.get_header(); }
    const QMPKI::PKIHeader* getHeader() const { return &message_.get_header(); }
    // Another version leaves the field as it was.
    void setPvno(PKIXCMP_PVNO pvno);
    void setMessageTime(const QMPKI::DateTime& time);
    void setProtectionAlg(const OssEncOID& algorithm, const OssString* parameters);
    const QMPKI::AlgorithmIdentifier* getProtectionAlg() const;
    const OssString* getProtectionParams() const;
    void setSender(const QString& sender);
    void setRecipient(const QString& recipient);
    void setRecipKID(const QString& kid);
    void setSenderKID(const ByteArray& kid);
    void setTransactionID(const QString& id);
    QString getTransactionID() const;
    void setSenderNonce(const ByteArray& nonce);
    ByteArray getSenderNonce() const;
    void setRecipNonce(const ByteArray& nonce);
    ByteArray getRecipNonce() const;

    PKIXCMP_MESSAGETYPE getMessageType() const;
    QMPKI::PKIBody* getBody() { return &message_.get_body(); }
    const QMPKI::PKIBody* getBody() const { return &message_.get_body(); }
    void setBody(QMPKI::PKIBody body) { message_.set_body(std::move(body)); }
    void setIr(QMPKI::CertReqMessages requests) { getBody()->set_ir(std::move(requests)); }
    void setIp(QMPKI::CertRepMessage reply) { getBody()->set_ip(std::move(reply)); }
    void setKur(QMPKI::CertReqMessages requests) { getBody()->set_kur(std::move(requests)); }
    void setKup(QMPKI::CertRepMessage reply) { getBody()->set_kup(std::move(reply)); }
    void setRr(QMPKI::RevReqContent requests) { getBody()->set_rr(std::move(requests)); }
    void setRp(QMPKI::RevRepContent reply) { getBody()->set_rp(std::move(reply)); }
    // The content is NULL; the argument is not used.
    void setPkiconf(const char* unused = nullptr);
    void setNested(QMPKI::NestedMessageContent nested) { getBody()->set_nested(std::move(nested)); }
    void setGenm(QMPKI::GenMsgContent content) { getBody()->set_genm(std::move(content)); }
    void setGenp(QMPKI::GenRepContent content) { getBody()->set_genp(std::move(content)); }
    void setError(QMPKI::ErrorMsgContent error) { getBody()->set_error(std::move(error)); }
    void setCertConf(QMPKI::CertConfirmContent statuses) {
        getBody()->set_certConf(std::move(statuses));
    }
    // Null unless the body is that alternative.
    const QMPKI::CertReqMessages* getIr() const { return getBody()->get_ir(); }
    const QMPKI::CertRepMessage* getIp() const { return getBody()->get_ip(); }
    const QMPKI::CertReqMessages* getKur() const { return getBody()->get_kur(); }
    const QMPKI::CertRepMessage* getKup() const { return getBody()->get_kup(); }
    const QMPKI::RevReqContent* getRr() const { return getBody()->get_rr(); }
    const QMPKI::RevRepContent* getRp() const { return getBody()->get_rp(); }
    const char* getPkiconf() const { return getBody()->get_pkiconf(); }
    const QMPKI::NestedMessageContent* getNested() const { return getBody()->get_nested(); }
    const QMPKI::GenMsgContent* getGenm() const { return getBody()->get_genm(); }
    const QMPKI::GenRepContent* getGenp() const { return getBody()->get_genp(); }
    const QMPKI::ErrorMsgContent* getError() const { return getBody()->get_error(); }
    const QMPKI::CertConfirmContent* getCertConf() const { return getBody()->get_certConf(); }

    void setProtection(QMPKI::PKIProtection protection) {
        message_.set_protection(std::move(protection));
    }
    const QMPKI::PKIProtection* getProtection() const { return message_.get_protection(); }
    void setExtraCerts(QMPKI::CMPCertificates certificates) {
        message_.set_extraCerts(std::move(certificates));
    }
    const QMPKI::CMPCertificates* getExtraCerts() const { return message_.get_extraCerts(); }
    const QMPKI::PKIMessage& getPKIMessage() const { return message_; }

    void encode(ByteArray* out) const;
    void decode(const ByteArray& der);

private:
    QMPKI::PKIMessage message_;
};

class PKI_API CMPPKIMessage {
public:
    // The current time goes into a message that has none.
    void encode(ByteArray* out);
    void encodeFile(const char* path);
    // Replaces the message, unless the bytes are no message.
    void decode(const ByteArray& der);
    void decodeFile(const char* path);

    QMPKI::PKIHeader* getHeader() { return impl_.getHeader(); }
    QMPKI::PKIBody* getBody() { return impl_.getBody(); }
    const QMPKI::PKIProtection* getProtection() const { return impl_.getProtection(); }
    PKIXCMP_Impl& impl() { return impl_; }
    const PKIXCMP_Impl& impl() const { return impl_; }
    PKIXCMP_MESSAGETYPE getMessageType() const { return impl_.getMessageType(); }
    // Empty when absent.
    QString getTransactionID() const { return impl_.getTransactionID(); }
    ByteArray getSenderNonce() const { return impl_.getSenderNonce(); }
    ByteArray getRecipientNonce() const { return impl_.getRecipNonce(); }

    // A sender of one character is the mailbox " ", an empty one an empty mailbox, and a longer
    // one a distinguished name; an empty recipient is an empty mailbox. An empty `senderNonce` is
    // 20 new random octets. The password-based MAC gets new parameters (20 random octets of salt,
    // SHA-256, 20 iterations, HMAC-SHA1); any other algorithm NULL parameters.
    void makeHeader(PKIXCMP_PVNO pvno, const QString& sender, const QString& recipient,
                    const ByteArray& senderKID, const QString& transactionID,
                    const ByteArray& senderNonce, const ByteArray& recipNonce,
                    const OssEncOID& protectionAlg);

    // Asks for the CA's certificate for protocol encryption.
    void makeBody4Genm();
    // Signing request 0, key-management request 1; only request 0 carries `vid`. `genCert` 1
    // is refused.
    void makeBody4Ir(const ByteArray* signSig, RSAPublicKey* signKey, const ByteArray* kmSig,
                     RSAPublicKey* kmKey, const QMPKI::EncryptedVID* vid, CMP_GEN_CERT_FLAG genCert,
                     const QMPKI::AlgorithmIdentifier* popoAlg, bool onToken);
    // As for the ir, each request naming the certificate that it replaces.
    void makeBody4Kur(const QMPKI::X509Certificate* oldSignCert, const ByteArray* signSig,
                      RSAPublicKey* signKey, const QMPKI::X509Certificate* oldKmCert,
                      const ByteArray* kmSig, RSAPublicKey* kmKey, const QMPKI::EncryptedVID* vid,
                      CMP_GEN_CERT_FLAG genCert, const QMPKI::AlgorithmIdentifier* popoAlg,
                      bool onToken);
    void makeBody4Rr(const QMPKI::X509Certificate* signCert, const QMPKI::X509Certificate* kmCert,
                     PKIXCMP_REVOCATION_REASON reason);
    // The confirmation after an ip or kup: `pkiconf`, not `certConf`.
    void makeBody4Conf();

    // The parts, each a new value.
    QMPKI::GenMsgContent makeGenMsgContent(const OssEncOID& infoType, const OssString& value);
    QMPKI::CertReqMessages makeCertReqMessages(
        const ByteArray* signSig, RSAPublicKey* signKey, const QMPKI::X509Certificate* oldSignCert,
        const ByteArray* kmSig, RSAPublicKey* kmKey, const QMPKI::X509Certificate* oldKmCert,
        const QMPKI::EncryptedVID* vid, CMP_GEN_CERT_FLAG genCert,
        const QMPKI::AlgorithmIdentifier* popoAlg, bool onToken);
    QMPKI::CertReqMsg makeCertReqMsg(int certReqId, const ByteArray* sig, RSAPublicKey* key,
                                     const QMPKI::X509Certificate* oldCert,
                                     const QMPKI::EncryptedVID* vid,
                                     const QMPKI::AlgorithmIdentifier* popoAlg, bool onToken);
    QMPKI::CertRequest makeCertRequest(int certReqId, RSAPublicKey* key,
                                       const QMPKI::X509Certificate* oldCert);
    QMPKI::CertTemplate makeCertTemplate(RSAPublicKey* key);
    // A serial of more than 31 bits is refused: the field holds 32-bit integers.
    QMPKI::CertTemplate makeCertTemplate(const QString& serialHex);
    QMPKI::Controls makeControls(const QMPKI::X509Certificate* oldCert);
    QMPKI::_seqof12 makeRegInfo(const QMPKI::EncryptedVID* vid, bool onToken);
    QMPKI::ProofOfPossession makeProofOfPossession(const ByteArray* sig, RSAPublicKey* key,
                                                   const QMPKI::AlgorithmIdentifier* popoAlg);
    QMPKI::POPOSigningKey makePOPOSigningKey(const ByteArray* sig, RSAPublicKey* key,
                                             const QMPKI::AlgorithmIdentifier* popoAlg);
    QMPKI::POPOSigningKeyInput makePOPOSigningKeyInput(RSAPublicKey* key);
    // What the proof of possession signs.
    std::unique_ptr<ByteArray> makeEncodedPOPOSingingKeyInput(RSAPublicKey* key);
    QMPKI::RevReqContent makeRevReqContent(const QString& serial1, const QString& serial2,
                                           PKIXCMP_REVOCATION_REASON reason);
    QMPKI::RevDetails makeRevDetails(const QString& serialHex, PKIXCMP_REVOCATION_REASON reason);
    QMPKI::PKIXCMP_CertStatus makeCertStatus(int certReqId,
                                             const QMPKI::X509Certificate* certificate);
    QMPKI::PBMParameter makePBMParameter(int saltLength, int iterationCount);
    std::unique_ptr<ByteArray> makeEncodedPBMParameter(int saltLength, int iterationCount);
    // From the header's protectionAlg.
    QMPKI::PBMParameter getPBMParameter() const;
    QMPKI::ProtectedPart makeProtectedPart() const;
    // What the protection covers.
    std::unique_ptr<ByteArray> makeEncodedProtectedPart() const;

    // The MAC keyed by `authCode`, or for a signature algorithm the signature given.
    void makeProtection(const QString& authCode, const ByteArray* signature);
    // A MAC or signature that does not match is false; a missing code or key throws.
    bool verifyProtection(const QString& authCode, RSAPublicKey* caKey) const;

    // Reading answers. Null when absent.
    // The first value of a genp, of whatever type.
    std::unique_ptr<QMPKI::X509Certificate> getCaCert() const;
    const QMPKI::CMPCertificates* getCAPubs() const;
    std::unique_ptr<QMPKI::X509Certificate> getUserCert(int certReqId) const;
    std::unique_ptr<QMPKI::CertResponse> getCertResponse(int certReqId) const;
    // Empty when nothing matches. An rp gives its first status, an error its own.
    QMPKI::PKIStatusInfo getPKIStatusInfo(int certReqId) const;
    int getNumberOfPKIStatusInfo() const;
    // Reading a request, as an authority does: `certReqId` 0 or 1.
    std::unique_ptr<RSAPublicKey> getPublicKeyFromPOP(int certReqId) const;
    std::unique_ptr<RSAPublicKey> getPublicKeyFromCertTemplate(int certReqId) const;

private:
    const QMPKI::CertRepMessage& certReply(const char* notThatText) const;
    const QMPKI::CertReqMsg& requestAt(int certReqId, int code) const;

    PKIXCMP_Impl impl_;
};
