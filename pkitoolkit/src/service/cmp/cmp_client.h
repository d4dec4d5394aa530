// The certificate management client: one object runs one flow against an authority (issue with a
// reference number and an authorisation code; update signed by the old key; revocation) and keeps
// what the flow produced, for the caller to read and store. Keys are made in memory or, with the
// secure-token switch on, the signing key on a PKCS#11 token that the caller opened and logged in.
// Every message sent and received is also written to a "*.ber" file in the working folder.
//
// Failures are `CMPException`, whose text begins with the flow's own ("인증서 발급에
// 실패하였습니다." and an empty line, for instance). An answer that is an error message, a rejected
// revocation and a refused confirmation are failures.
//
// What the client checks: the MAC of a genp with the authorisation code; a signed genp with the
// key of the CA certificate that it carries, which, while the CA list holds certificates, must be
// listed, a valid CA certificate below a listed one, or carry or have signed the CA operational
// certificate given; the signature of an ip or kup with the key of that CA certificate.
//
// What it does NOT check: the signature of an rp (no key is fixed for it); nonces and transaction
// IDs (the authority's own check: one client nonce serves the whole flow, and the genp's recipNonce
// is taken as the server's); that an issued certificate holds the key that was asked for, its
// subject, validity or chain; the statuses of an ip or kup beyond the presence of the certificates;
// the type of an answer to a kur (an ip passes for a kup); the answer to the confirmation beyond
// being no error message; the type octet of a TCP frame; the HTTP status of an answer that holds a
// CMP message. With an empty CA list a signed genp vouches for itself. The password-based MAC is
// HMAC-SHA1 keyed with the first 8 octets of the digest, whatever its parameters name, as the
// authorities expect. The caller who stores the new certificates must check what it relies on. In
// secure-token mode an update checks the certified keys before it stores anything: one certificate
// of another key than the new one fails it with 4537, and the old objects stay.
//
// A failed flow removes nothing from the token. The signing pair that it made there stays, since
// the authority may have certified it already; its identifier is the SHA-1 digest of the
// RSAPublicKey of `getSignPublicKey`. Each old pair of an update stays whole until the new
// certificates are confirmed and its successor is stored. Should storing on the token fail, the new
// certificates and the new key-management key are still the object's to read.
#pragma once

#include <QString>
#include <memory>

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/service/cmp/cmp_message.h"
#include "pkitoolkit/src/service/cmp/cmp_sender.h"

class CryptokiUtil;

enum CMP_PROTECTION_ALG_FLAG : int { CMP_PROTECTION_PBM = 0, CMP_PROTECTION_SIGNATURE = 1 };

class PKI_API CMP : public LogUtil {
public:
    CMP();
    CMP(const CMP&) = delete;
    CMP& operator=(const CMP&) = delete;
    ~CMP() override;

    // The signing key lives on the token of `setSecureTokenUtil`.
    bool secureToken = false;
    void setSecureToken(bool on) { secureToken = on; }

    void setCMPProtocol(CMP_PROTOCOL protocol) { protocol_ = protocol; }
    // Not owned. Always 0.
    int setSecureTokenUtil(CryptokiUtil* token);
    void setCKAIDInSecureToken(const ByteArray& signId, const ByteArray& kmId);
    void setOldCertCKAIDInSecureToken(const ByteArray& signId, const ByteArray& kmId);

    // A null key or certificate changes nothing. Keys are EncryptedPrivateKeyInfo.
    void setSignPrivateKey(const ByteArray* encryptedKey, const QString& password);
    void setKmPrivateKey(const ByteArray* encryptedKey, const QString& password);
    void setOldSignPrivateKey(const ByteArray* encryptedKey, const QString& password);
    void setOldKmPrivateKey(const ByteArray* encryptedKey, const QString& password);
    void setSignCert(const QMPKI::X509Certificate* certificate);
    void setSignCert(const ByteArray* der);
    void setKmCert(const QMPKI::X509Certificate* certificate);
    void setKmCert(const ByteArray* der);
    void setOldSignCert(const QMPKI::X509Certificate* certificate);
    void setOldSignCert(const ByteArray* der);
    void setOldKmCert(const QMPKI::X509Certificate* certificate);
    void setOldKmCert(const ByteArray* der);

    // These belong to the object; null when not set.
    RSAPrivateKey* getSignPrivateKey() const { return sign_.key.get(); }
    RSAPrivateKey* getKmPrivateKey() const { return km_.key.get(); }
    RSAPrivateKey* getOldSignPrivateKey() const { return oldSign_.key.get(); }
    RSAPrivateKey* getOldKmPrivateKey() const { return oldKm_.key.get(); }
    ByteArray* getSignEncPrivateKey() const { return sign_.encryptedKey.get(); }
    ByteArray* getKmEncPrivateKey() const { return km_.encryptedKey.get(); }
    ByteArray* getOldSignEncPrivateKey() const { return oldSign_.encryptedKey.get(); }
    ByteArray* getOldKmEncPrivateKey() const { return oldKm_.encryptedKey.get(); }
    RSAPublicKey* getSignPublicKey() const { return sign_.publicKey.get(); }
    RSAPublicKey* getKmPublicKey() const { return km_.publicKey.get(); }
    RSAPublicKey* getOldSignPublicKey() const { return oldSign_.publicKey.get(); }
    RSAPublicKey* getOldKmPublicKey() const { return oldKm_.publicKey.get(); }
    QMPKI::X509Certificate* getSignCert() const { return sign_.certificate.get(); }
    QMPKI::X509Certificate* getKmCert() const { return km_.certificate.get(); }
    QMPKI::X509Certificate* getOldSignCert() const { return oldSign_.certificate.get(); }
    QMPKI::X509Certificate* getOldKmCert() const { return oldKm_.certificate.get(); }
    QMPKI::X509Certificate* getCaCert() const { return caCert_.get(); }
    QMPKI::X509Certificate* getCaOperCert() const { return caOperCert_.get(); }
    // The DER of a SEQUENCE OF Certificate.
    ByteArray& getCAPubs() { return caPubs_; }
    CMP_GEN_CERT_FLAG getGenCert() const { return genCert_; }
    int getAlgInfo() const { return algInfo_; }
    int getCertType() const { return certType_; }
    int getAlgName() const { return algName_; }
    int getKmKeyGen() const { return kmKeyGen_; }
    int getKmKeyBackup() const { return kmKeyBackup_; }
    QString getTransactionID() const { return transactionId_; }
    ByteArray getClientNonce() const { return clientNonce_; }
    ByteArray getServerNonce() const { return serverNonce_; }

    // Issue: genm/genp, ir/ip, pkiconf. Only the secure-token mode does without `password`, and
    // then the key-management key is encrypted under the token-mode key password (a setting).
    void issueCert(const QString& caUrl, int port, const QMPKI::X509Certificate* caOperCert,
                   const QString& referenceNumber, const QString& authCode, const QString& ssn,
                   const QString& password);
    // Update: genm/genp, kur/kup, pkiconf, each signed; set the old certificates and keys first.
    void updateCert(const QString& caUrl, int port, const QMPKI::X509Certificate* caOperCert,
                    const QString& password);
    // Revocation of the signing and key-management certificates set, signed with the signing key.
    void revokeCert(const QString& caUrl, int port, PKIXCMP_REVOCATION_REASON reason);

    // The steps of the flows. The messages returned belong to the caller.
    std::unique_ptr<CMPPKIMessage> makeIssueGenm(const QString& referenceNumber,
                                                 const QString& authCode);
    std::unique_ptr<CMPPKIMessage> makeIr(const QMPKI::X509Certificate* caOperCert,
                                          const QString& referenceNumber, const QString& authCode,
                                          const QString& ssn, const ByteArray* random);
    bool parseIp(CMPPKIMessage* ip, const QString& unused);
    std::unique_ptr<CMPPKIMessage> makeIssueCertConf(const QString& referenceNumber,
                                                     const QString& authCode);
    std::unique_ptr<CMPPKIMessage> makeUpdateGenm(const QMPKI::X509Certificate* oldCert,
                                                  RSAPrivateKey* key, RSAPublicKey* publicKey);
    std::unique_ptr<CMPPKIMessage> makeKur(const QMPKI::X509Certificate* oldCert,
                                           RSAPrivateKey* key, RSAPublicKey* publicKey,
                                           const ByteArray* random);
    bool parseKup(CMPPKIMessage* kup);
    std::unique_ptr<CMPPKIMessage> makeUpdateCertConf(const QMPKI::X509Certificate* newCert,
                                                      RSAPrivateKey* key, RSAPublicKey* publicKey);
    std::unique_ptr<CMPPKIMessage> makeRr(const QMPKI::X509Certificate* signCert,
                                          const QMPKI::X509Certificate* kmCert, RSAPrivateKey* key,
                                          RSAPublicKey* publicKey,
                                          PKIXCMP_REVOCATION_REASON reason);
    bool parseRp(CMPPKIMessage* rp);

    int sendPKIMessage(CMPSender* sender, const ByteArray* request, ByteArray* response);
    // With `onToken` the token key of identifier `ckaId` signs; otherwise `key`.
    void makeSignature(bool onToken, const ByteArray* data, const OssEncOID& signatureAlg,
                       const OssEncOID& hashAlg, RSAPrivateKey* key, RSAPublicKey* publicKey,
                       const ByteArray& ckaId, ByteArray* signature);
    bool parseGenp(CMPPKIMessage* genp, const QString& authCode);
    void generateKeyPairWithGenCert(CMP_GEN_CERT_FLAG flag, const QString& password,
                                    const ByteArray* random);

private:
    struct Keys {
        std::unique_ptr<RSAPrivateKey> key;
        std::unique_ptr<ByteArray> encryptedKey;
        std::unique_ptr<RSAPublicKey> publicKey;
        std::unique_ptr<QMPKI::X509Certificate> certificate;
    };

    static void setPrivateKey(Keys& keys, const ByteArray* encryptedKey, const QString& password);
    static void setCertificate(Keys& keys, const QMPKI::X509Certificate* certificate);
    static void setCertificate(Keys& keys, const ByteArray* der);

    void generateKeyPair(const QString& password, const ByteArray* random);
    void storeOnToken(const ByteArray& random, bool replacing);
    void generateKeyPairInMemory(int bits, Keys& keys, const QString& password,
                                 const ByteArray* random);
    void parseFreetext(const QString& text);
    bool vouchesForItself(const QMPKI::X509Certificate& carried) const;
    void takeCertificates(CMPPKIMessage& reply, const char* kind);
    void takeCheckedCertificates(CMPPKIMessage& reply, const char* kind);
    std::unique_ptr<CMPPKIMessage> makeGenm(PKIXCMP_PVNO pvno, const QString& sender,
                                            const QString& recipient,
                                            const QMPKI::X509Certificate* certificate,
                                            const ByteArray& senderKID,
                                            CMP_PROTECTION_ALG_FLAG protection);
    std::unique_ptr<CMPPKIMessage> makeCertConf(PKIXCMP_PVNO pvno, const QString& sender,
                                                const QString& recipient,
                                                const ByteArray& senderKID,
                                                const QMPKI::X509Certificate* certificate,
                                                CMP_PROTECTION_ALG_FLAG protection);
    std::unique_ptr<CMPPKIMessage> makeIr(PKIXCMP_PVNO pvno, const QString& sender,
                                          const QString& recipient,
                                          const QMPKI::X509Certificate* caOperCert,
                                          const ByteArray& senderKID, const QString& ssn,
                                          const ByteArray* signSignature,
                                          const ByteArray* kmSignature, const ByteArray* random,
                                          CMP_PROTECTION_ALG_FLAG protection);
    std::unique_ptr<CMPPKIMessage> makeKur(PKIXCMP_PVNO pvno, const QString& sender,
                                           const QString& recipient, const ByteArray& senderKID,
                                           const ByteArray* signSignature,
                                           const ByteArray* kmSignature, const ByteArray* random);
    std::unique_ptr<CMPPKIMessage> makeRr(PKIXCMP_PVNO pvno, const QString& sender,
                                          const QString& recipient,
                                          const QMPKI::X509Certificate* signCert,
                                          const QMPKI::X509Certificate* kmCert,
                                          PKIXCMP_REVOCATION_REASON reason);
    void proofsOfPossession(ByteArray& signSignature, ByteArray& kmSignature,
                            QMPKI::AlgorithmIdentifier* popoAlg);
    void confirm(CMPSender& sender, CMPPKIMessage& confirmation, const char* file);

    CMP_GEN_CERT_FLAG genCert_ = static_cast<CMP_GEN_CERT_FLAG>(-1);
    int certType_ = -1;
    int algName_ = -1;
    int algInfo_ = 0;
    int kmKeyGen_ = -1;
    int kmKeyBackup_ = -1;
    Keys sign_;
    Keys km_;
    Keys oldSign_;
    Keys oldKm_;
    std::unique_ptr<QMPKI::X509Certificate> caCert_;
    std::unique_ptr<QMPKI::X509Certificate> caOperCert_;
    ByteArray caPubs_;
    QString transactionId_;
    ByteArray clientNonce_;
    ByteArray serverNonce_;
    CryptokiUtil* token_ = nullptr;
    ByteArray signId_;
    ByteArray kmId_;
    ByteArray oldSignId_;
    ByteArray oldKmId_;
    CMP_PROTOCOL protocol_ = CMP_PROTOCOL_HTTP;
};
