// The toolkit's gateway to a PKCS #11 token: one driver, one session, one caller at a time.
//
// The order of use is `loadTokenDriver`, `initialize`, `openSession`, `login`. Failures are
// `DeviceErrorException`s (codes.h) unless a comment names another class; without a driver, every
// call that needs one is 7731. An output pointer may be null when its value is not wanted.
//
// A holder's certificate and keys share one identifier (CKA_ID), the subject key identifier. Their
// labels are a prefix such as "SIGN_CERT=" or "KM_PRI_KEY=" and that identifier in hexadecimal.
#pragma once

#include <p11-kit/pkcs11.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pkitoolkit/src/pkcs/pkcs11/curves.h"
#include "pkitoolkit/src/pkcs/pkcs11/token_lists.h"
#include "pkitoolkit/src/util/byte_array.h"
#include "platform/shared_library.h"

class RSAPublicKey;

namespace QMPKI {
class SignatureTokenSigVal;
}

inline constexpr CK_KEY_TYPE CKK_KCDSA = CKK_VENDOR_DEFINED + 0x10;

class PKI_API CryptokiUtil : public LogUtil {
public:
    using TokenCnfInfo = pkitoolkit::pkcs11::TokenCnfInfo;
    using TokenDistributionInfo = pkitoolkit::pkcs11::TokenDistributionInfo;
    using ENUM_ECDSA_CURVE = pkitoolkit::pkcs11::Curve;
    using Handle = CK_OBJECT_HANDLE;

    // Any class or key type, or the current slot. CK_UNAVAILABLE_INFORMATION means the same.
    static constexpr CK_ULONG kAny = 0xFFFFFFFF;

    enum KEY_TYPE : int { KT_BY_KEY_USAGE, KT_SIGN_AND_KM, KT_SIGN, KT_KM };

    enum ENUM_OBJECT_CLASS : int {
        OC_PUBLIC_KEY = 1,
        OC_PRIVATE_KEY,
        OC_RSA_PUBLIC_KEY,
        OC_RSA_PRIVATE_KEY,
        OC_KCDSA_PUBLIC_KEY,
        OC_KCDSA_PRIVATE_KEY,
        OC_ECDSA_PUBLIC_KEY,
        OC_ECDSA_PRIVATE_KEY,
        OC_X509_CERTIFICATE,
        OC_SECRET_KEY,
        OC_DATA,
        OC_RANDOM_VALUE,
    };

    // The texts keep the blanks that pad them.
    struct CryptokiInfo : LogUtil {
        CK_VERSION cryptokiVersion{};
        char manufacturerID[33]{};
        CK_FLAGS flags = 0;
        char libraryDescription[33]{};
        CK_VERSION libraryVersion{};
    };

    CryptokiUtil();
    CryptokiUtil(const CryptokiUtil&) = delete;
    CryptokiUtil& operator=(const CryptokiUtil&) = delete;
    ~CryptokiUtil() override;

    // The process-wide instance, which lives from the first call until `drop`.
    static CryptokiUtil* getInstance();
    static void drop();

    // The driver list. Its entries live until it is read again, or `getUsableTokenList` drops them.

    // Returns the number of "Name" keys read, also of entries that were dropped as incomplete.
    int readTokenCnfListFromCnfFile();
    // Drops the drivers that do not load, verifies the others, and returns their number. A driver
    // that is not verified stays listed and loadable: the caller acts on `isVerified`.
    int getUsableTokenList();
    // Null outside the list.
    TokenCnfInfo* getTokenCnfInfo(int index);
    // Returns only if a root signed the list and the driver's files, its library among them, match.
    void verifySignatureTokenValue(const char* tokenName, const char* listPath);

    // A probe only tries the library, and leaves the driver in use alone.
    void loadTokenDriver(const char* path, unsigned int length, bool probe);
    // Unloads the driver even when closing its session fails.
    void freeTokenDriver();
    int setFunctionList(CK_FUNCTION_LIST* list);

    // The distribution list, which tells where drivers can be had.

    // The first form also makes `CAList`, not the built-in bundle, vouch for program lists.
    void setKISA3280RootCACertificate(const ByteArray& der);
    void setKISA3280RootCACertificateFilePath(const char* path);
    // Takes the texts of `X509Certificate`; `getSignerNSerialNumber` gives the number as bytes.
    void verifyKISA3280RootCACertificate(const ByteArray& issuerName,
                                         const ByteArray& serialNumber) const;
    void getSignerNSerialNumber(const ByteArray& der, ByteArray* issuerName,
                                ByteArray* serialNumber) const;
    void verifySignatureDistributionInfo(const ByteArray& der) const;
    void downloadTokenDistributionFile(const char* url, const char* localPath) const;
    // Both append the entries, return their number, and check no signature.
    int readTokenListFromTokenDistributionFile(const char* path);
    int readTokenListFromTokenDistributionData(const ByteArray& der);
    // Keeps the entries for this system whose USB device is attached, and returns their number.
    int getRegisteredUSBDeviceCount();
    // Null outside the list.
    TokenDistributionInfo* getTokenDistributionInfo(int index);

    // The library and its slots. A failure of `initialize`, `getCryptokiInfo`, `getTokenInfo` or
    // `openSession` finalises the library, which ends the session.

    void initialize();
    void finalize();
    int IsInitialized() const { return initialized_; }
    int isBioToken() const;
    void getCryptokiInfo(CryptokiInfo* info);
    unsigned long getSlotCount(int tokenPresent) const;
    CK_RV getSlotInfo(int tokenPresent, int index, CK_SLOT_ID* slotOut, CK_SLOT_INFO* info) const;
    // `label` is compared with its padding blanks. The fourth argument is not read.
    CK_RV getSlot(int notWriteProtected, int userPinInitialised, const char* label, int,
                  CK_SLOT_ID* slotOut) const;
    CK_SLOT_ID getSlotID() const { return slot_; }
    void getTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO* info);
    bool isEnoughMemory(int publicMinimum, int privateMinimum);
    unsigned long getMechanismListCount() const;
    void getMechanismList(CK_MECHANISM_TYPE* list, unsigned long* count) const;
    // Needs 26 characters. An unknown mechanism leaves the buffer as it was.
    static void getMechanismName(CK_MECHANISM_TYPE mechanism, char* buffer, int size);
    static const char* getCryptokiRetCode(CK_RV result);

    // The session.

    // Slot 0 is the first with a writable token, and there must be one even for reading. Also
    // empties the distribution list.
    void openSession(CK_SLOT_ID slot, bool readOnly);
    void closeSession();
    int IsSessionOpen() const { return session_ != CK_INVALID_HANDLE; }
    void login(const char* pin, bool asUser);
    void logout();
    int isLoggedIn() const { return loggedIn_; }
    // False for a token with a PIN pad or sensor. Opens the session if there is none.
    bool isUsePIN();
    void changePin(const char* oldPin, unsigned long oldLength, const char* newPin,
                   unsigned long newLength);
    // Erases the token.
    void InitToken(CK_SLOT_ID slot, const char* soPin, const char* userPin, const char* label);

    // These point a template's item at the caller's value. For an attribute of another kind they
    // throw a `DeviceErrorException*`, which the catcher deletes.

    static void setAttributeTemplateBoolItem(CK_ATTRIBUTE* item, CK_ATTRIBUTE_TYPE type,
                                             CK_BBOOL* value);
    static void setAttributeTemplateCharArrayItem(CK_ATTRIBUTE* item, CK_ATTRIBUTE_TYPE type,
                                                  char* text);
    static void setAttributeTemplateByteArrayItem(CK_ATTRIBUTE* item, CK_ATTRIBUTE_TYPE type,
                                                  CK_BYTE* bytes, unsigned long length);
    static void setAttributeTemplateDateItem(CK_ATTRIBUTE* item, CK_ATTRIBUTE_TYPE type,
                                             CK_DATE* date);
    static void setAttributeTemplateULongItem(CK_ATTRIBUTE* item, CK_ATTRIBUTE_TYPE type,
                                              CK_ULONG* value);
    static void setAttributeTemplateObjectClassItem(CK_ATTRIBUTE* item, CK_OBJECT_CLASS* value);
    static void setAttributeTemplateKeyTypeItem(CK_ATTRIBUTE* item, CK_KEY_TYPE* value);
    static void setAttributeTemplateCertTypeItem(CK_ATTRIBUTE* item, CK_CERTIFICATE_TYPE* value);

    // Searches for one object. None, or more than one, is 7702.

    Handle getObjectHandleByAttributeTemplate(CK_ATTRIBUTE* attributes, unsigned long count) const;
    Handle getObjectHandleByLabel(ENUM_OBJECT_CLASS kind, const char* label) const;
    Handle getObjectHandleByID(ENUM_OBJECT_CLASS kind, const ByteArray& id) const;
    Handle getAsymmetricPublicKeyHandleByID(const ByteArray& id, CK_KEY_TYPE keyType) const;
    Handle getAsymmetricPrivateKeyHandleByID(const ByteArray& id, CK_KEY_TYPE keyType) const;
    // The three search alike.
    Handle getX509CertificateHandleByID(const ByteArray& id) const;
    Handle getX509SignCertificateHandleByID(const ByteArray& id) const;
    Handle getX509KMCertificateHandleByID(const ByteArray& id) const;
    Handle getSymmtricKeyHandleByID(const ByteArray& id) const;
    Handle getDataHandleByLabel(const char* label) const;
    // The DER of the name.
    Handle getCertificateBySubjectDN(const ByteArray& subject) const;
    Handle getSymmetricKeyByLabel(const char* label, CK_KEY_TYPE* keyTypeOut) const;
    Handle getSymmetricKeyByID(const ByteArray& id, CK_KEY_TYPE* keyTypeOut) const;

    // Counts, and lists of at most `max` handles. `subType` is the key or certificate type.

    unsigned long getObjectCount(CK_OBJECT_CLASS objectClass, CK_ULONG subType) const;
    void getObjectHandleList(CK_OBJECT_CLASS objectClass, CK_ULONG subType, unsigned long max,
                             Handle* handles) const;
    unsigned long getKeyHandleListCount(CK_OBJECT_CLASS objectClass, CK_KEY_TYPE keyType) const;
    void getKeyHandleList(CK_OBJECT_CLASS objectClass, CK_KEY_TYPE keyType, unsigned long max,
                          Handle* handles) const;
    unsigned long getX509CertificateCount() const;
    void getX509CertificateHandleList(unsigned long max, Handle* handles) const;
    unsigned long getX509SignCertificateCount() const;
    void getX509SignCertificateHandleList(unsigned long max, Handle* handles) const;

    // What an object holds.

    CK_RV getObjectAttributes(Handle object, CK_ATTRIBUTE* attributes, unsigned long count) const;
    // Writes nothing when the object cannot be read.
    void getObjectSimpleInfo(Handle object, CK_OBJECT_CLASS* objectClass, bool* onToken,
                             bool* isPrivate, bool* modifiable, CK_KEY_TYPE* keyType,
                             ByteArray* label) const;
    // CKR_KEY_HANDLE_INVALID for an object of another class.
    CK_RV getPrivateKeyInfo(Handle key, CK_KEY_TYPE* keyType, bool* sign, bool* sensitive,
                            bool* decrypt, bool* unwrap) const;
    CK_RV getPublicKeyInfo(Handle key, CK_KEY_TYPE* keyType, bool* encrypt, bool* verify,
                           bool* wrap) const;
    void getObjectID(Handle object, ByteArray* id) const;
    int getRsaPublicKey(Handle publicKey, RSAPublicKey* out) const;
    int getEcdsaPubKey(Handle publicKey, ByteArray* out) const;
    void getX509Certificate(Handle certificate, ByteArray* value, ByteArray* label,
                            ByteArray* id) const;
    void getX509CertificateByLabel(const char* label, const ByteArray&, ByteArray* value) const;
    void getRandomByID(const ByteArray& id, ByteArray* out) const;
    ByteArray getRandomByID(const ByteArray& id) const;

    // The private key that was last generated, stored or used by `sign`; 0 when there is none.
    Handle getCurrentPriKeyHandle() const { return currentKey_; }
    void setCurrentPriKeyHandle(Handle key) { currentKey_ = key; }
    void getCurrentKeyID(ByteArray* id) const { getObjectID(currentKey_, id); }

    // Making and removing objects. Keys are DER: a SubjectPublicKeyInfo, a PrivateKeyInfo, or with
    // a password a key file. `keyUsage` holds the flags of `X509Certificate::getKeyUsage`; if no
    // `KEY_TYPE` follows from them, that is `PKIException` 3007. Unnamed arguments are not read.

    // The identifier is the SHA-1 digest of the RSAPublicKey.
    void genRsaKeyPair(KEY_TYPE type, unsigned long modulusBits, ByteArray* idOut,
                       Handle* publicKeyHandleOut, ByteArray* publicKeyInfoOut);
    int genEcdsaKeyPair(const char* label, ENUM_ECDSA_CURVE curve, unsigned long,
                        Handle* publicKeyHandleOut, ByteArray* publicKeyOut);
    // `label` must be unused, but is only stored if the template holds it.
    Handle genSymmetricKey(const char* label, CK_KEY_TYPE keyType, CK_ATTRIBUTE* attributes,
                           unsigned long count);
    Handle putRsaPubKey(KEY_TYPE type, const char* label, const ByteArray* subject,
                        const ByteArray& id, const RSAPublicKey& key, const bool* keyUsage);
    Handle putRsaPubKey(KEY_TYPE type, const char* label, const ByteArray* subject,
                        const ByteArray& publicKeyInfo, const bool* keyUsage);
    Handle putEcdsaPubKey(const char* label, const ByteArray& publicKeyInfo, const bool*);
    // 0 for a key that is neither RSA nor ECDSA, which is not stored.
    Handle putPublicKey(KEY_TYPE type, const char* label, const ByteArray* subject,
                        const ByteArray& id, const ByteArray& publicKeyInfo, const bool* keyUsage);
    // This and `importPriKey` also store the key's random value.
    Handle putRsaPriKey(KEY_TYPE type, const char* password, const char* label,
                        const ByteArray* subject, const ByteArray& keyData, const ByteArray& id,
                        const bool* keyUsage);
    // These two let the token unwrap the key.
    int putEcdsaPriKey(const char* label, const ByteArray& privateKeyInfo, const bool* sign);
    Handle importPriKey(const char* label, const ByteArray& id, const ByteArray& keyData,
                        const char* password, const bool* keyUsage);
    // A null label is the usual one. The second form stores the public key too.
    Handle putCertificateByLabel(KEY_TYPE type, const ByteArray& certificate, bool withPublicKey,
                                 const char* certLabel, const char* publicKeyLabel,
                                 ByteArray* idOut, ByteArray* subjectOut);
    Handle putCertificateByLabel(KEY_TYPE type, const ByteArray& certificate, const char* certLabel,
                                 const char* publicKeyLabel, ByteArray* idOut,
                                 ByteArray* subjectOut);
    // After a failure it removes what it had stored.
    Handle putCertNPriKey(const ByteArray& certificate, const ByteArray& keyData,
                          const char* password, ByteArray* idOut, int = 0);
    // 0 for an empty value, which is not stored.
    Handle putRandomValue(const ByteArray& random, const ByteArray& id);
    void setLabel(Handle object, const char* label);
    // 0 stands for the current private key.
    void destroyObject(Handle object);
    void deleteCertAndKey(const ByteArray& id);

    // Using keys. `hashOid` is dotted text, and with `hashed` the data is the finished digest. An
    // ECDSA signature is DER. A verification returns only if the signature is valid.

    void sign(Handle privateKey, const ByteArray& hashOid, bool hashed, const ByteArray& data,
              ByteArray* signatureOut);
    void sign(Handle privateKey, const ByteArray& hashOid, const ByteArray& data,
              ByteArray* signatureOut);
    void verify(Handle publicKey, const ByteArray& hashOid, const ByteArray& data,
                const ByteArray& signature) const;
    static int makeDigestInfoForSign(const ByteArray& hashOid, bool hashed, const ByteArray& data,
                                     ByteArray* out);
    void rsaSign(Handle privateKey, const ByteArray& input, ByteArray* out) const;
    void rsaVerify(Handle publicKey, const ByteArray& input, const ByteArray& signature) const;
    int ecdsaSign(Handle privateKey, const ByteArray& digest, ByteArray* out) const;
    int ecdsaVerify(Handle publicKey, const ByteArray& digest, const ByteArray& signature) const;
    void rsaPubEncrypt(Handle publicKey, const ByteArray& data, ByteArray* out) const;
    // The public key must be on the token too.
    void rsaPriDecrypt(Handle privateKey, const ByteArray& cipher, ByteArray* out) const;
    void decryptWithAsymmetricKey(Handle privateKey, const ByteArray& cipher, ByteArray* out) const;
    // CBC with one fixed IV. Only DES and triple DES pad.
    void symmetricEncrypt(Handle key, CK_KEY_TYPE keyType, const ByteArray& in,
                          ByteArray* out) const;
    void symmetricDecrypt(Handle key, CK_KEY_TYPE keyType, const ByteArray& in,
                          ByteArray* out) const;
    // `kAny` for a type without a mechanism.
    static CK_MECHANISM_TYPE getSymmetricKeyGenType(CK_KEY_TYPE keyType);
    static CK_MECHANISM_TYPE getSymmetricKeyEncType(CK_KEY_TYPE keyType);

    // A biometric token answers these in a data object, which stays on it.
    void getIDN(int corporation, ByteArray* out);
    void getDevAuthValue(unsigned char devAuth, const ByteArray& challenge, ByteArray* out);

    // KCDSA keys are not supported: these fail with 7742 (signing 7719, verifying 7720, as `sign`
    // and `verify` do for such a key) and never return.
    int genKcdsaKeyPair(const char* label, unsigned long bits, Handle* publicKeyHandleOut,
                        ByteArray* publicKeyOut);
    int putKcdsaPriKey(const char* label, const ByteArray& privateKeyInfo, const bool* keyUsage);
    int putKcdsaPubKey(const char* label, const ByteArray& publicKeyInfo, const bool* keyUsage);
    int getKcdsaPubKey(Handle publicKey, ByteArray* out) const;
    int kcdsaSign(Handle privateKey, const ByteArray& data, ByteArray* out) const;
    int kcdsaVerify(Handle publicKey, const ByteArray& data, const ByteArray& signature) const;

private:
    // 7731 without a driver.
    const CK_FUNCTION_LIST& functions() const;
    // C_Finalize, after which no session or login is left.
    void finalizeAfterFailure();
    // Unless `result` is CKR_OK: `finalizeAfterFailure`, then the failure with the code's name and
    // value for the "%s(%d)" of `format`.
    void checkOrFinalize(CK_RV result, pkitoolkit::CodeAt code, const std::string& format);
    [[noreturn]] void failCall(pkitoolkit::CodeAt code, const std::string& format,
                               CK_RV result) const;
    // At most `room` slots; CKR_TOKEN_NOT_PRESENT for none.
    CK_RV listSlots(bool tokenPresent, CK_ULONG room, std::vector<CK_SLOT_ID>* slots) const;
    Handle findOne(std::vector<CK_ATTRIBUTE> attributes) const;
    bool exists(std::vector<CK_ATTRIBUTE> attributes) const;
    // The length first, then the value.
    CK_RV readValue(Handle object, CK_ATTRIBUTE_TYPE type, ByteArray* out) const;
    // The curve and the point of an ECDSA public key, or kTokenAttributeUnreadable.
    void readEcValues(Handle publicKey, ByteArray* parameters, ByteArray* point,
                      pkitoolkit::Site site = pkitoolkit::Site::current()) const;
    // 0 when neither the size nor the modulus can be read.
    CK_ULONG modulusBits(Handle key) const;
    void readSecretKeyType(Handle key, CK_KEY_TYPE* keyTypeOut) const;
    // Triple DES in CBC mode with the fixed IV, the plain text padded as PKCS #5 asks.
    CK_RV wrapUnder_(Handle temporaryKey, const ByteArray& plain, ByteArray* wrapped) const;
    CK_RV unwrapUnder_(Handle temporaryKey, const ByteArray& wrapped,
                       std::vector<CK_ATTRIBUTE> keyTemplate, Handle* key) const;
    // The decoded hexadecimal answer in the CKA_VALUE of a new data object.
    ByteArray askBiometricToken_(const char* label, const ByteArray* value);
    // Ignores a failure to find or destroy the object.
    void destroyQuietly(const std::function<Handle()>& find);
    unsigned long countObjects(CK_ATTRIBUTE* attributes, unsigned long count) const;
    void listObjects(CK_ATTRIBUTE* attributes, unsigned long count, unsigned long max,
                     Handle* handles) const;
    bool isVerifiedToken_(const TokenCnfInfo& entry);
    // The first of the library and programs of the entries that `tokenName` begins, whose file
    // name begins with `fileName`.
    std::string driverFullPath_(const char* tokenName, std::string_view fileName) const;
    // 7732 unless the file's SHA-1 digest is `expected`.
    void verifyHashValue_(const std::string& path, const ByteArray& expected) const;
    void verifyToBeSignedSignatureToken_(const ByteArray& signedBytes,
                                         const QMPKI::SignatureTokenSigVal& list) const;

    static std::atomic<CryptokiUtil*> _instance;

    platform::SharedLibrary driver_;
    CK_FUNCTION_LIST* functions_ = nullptr;
    bool biometric_ = false;
    bool initialized_ = false;
    bool loggedIn_ = false;
    CK_SLOT_ID slot_ = 0;
    CK_SESSION_HANDLE session_ = CK_INVALID_HANDLE;
    Handle currentKey_ = CK_INVALID_HANDLE;
    ByteArray distributionRoot_;
    bool rootWasGiven_ = false;
    std::vector<std::unique_ptr<TokenCnfInfo>> drivers_;
    std::vector<std::unique_ptr<TokenDistributionInfo>> distribution_;
};
