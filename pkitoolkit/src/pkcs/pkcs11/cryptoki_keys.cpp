// Putting keys, certificates and random values on a token, and taking them off again.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "pkitoolkit/src/asn1/modules/pkcs1.h"
#include "pkitoolkit/src/asn1/modules/primitives.h"
#include "pkitoolkit/src/asn1/modules/sec1.h"
#include "pkitoolkit/src/crypto/ecdsa_keys.h"
#include "pkitoolkit/src/crypto/key_file.h"
#include "pkitoolkit/src/crypto/message_digest.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/pkcs/common.h"
#include "pkitoolkit/src/pkcs/pkcs11/attributes.h"
#include "pkitoolkit/src/pkcs/pkcs11/codes.h"
#include "pkitoolkit/src/pkcs/pkcs11/cryptoki_util.h"
#include "pkitoolkit/src/pkcs/pkcs11/key_values.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "pkitoolkit/src/x509/codes.h"
#include "platform/code_page.h"

using namespace pkitoolkit::pkcs11;
using QMPKI::DeviceErrorException;
using QMPKI::InvalidParameterException;
using QMPKI::PKIException;
using QMPKI::X509Certificate;

namespace {

constinit const pkitoolkit::Logger kLog{"CryptokiUtil"};

constexpr const char* kRandomLabelPrefix = "R4VID=";
constexpr const char* kApplication = "Quillmark";
constexpr std::array<CK_BYTE, 3> kPublicExponent{0x01, 0x00, 0x01};
constexpr CK_ULONG kValueLimit = CK_ULONG{1} << 20;

bool isSigning(CryptokiUtil::KEY_TYPE type) {
    return type == CryptokiUtil::KT_SIGN_AND_KM || type == CryptokiUtil::KT_SIGN;
}

// The type that a certificate's key usage calls for.
CryptokiUtil::KEY_TYPE typeOf(const bool* keyUsage) {
    const bool signs =
        keyUsage != nullptr && (keyUsage[kDigitalSignature] || keyUsage[kNonRepudiation]);
    const bool enciphers = keyUsage != nullptr && keyUsage[kKeyEncipherment];
    if (signs && enciphers) {
        return CryptokiUtil::KT_SIGN_AND_KM;
    }
    if (signs) {
        return CryptokiUtil::KT_SIGN;
    }
    if (enciphers) {
        return CryptokiUtil::KT_KM;
    }
    kLog.fail<PKIException>(pkitoolkit::kKeyUsageMissing, "키 용도가 적절하지 않습니다."_ko);
}

CryptokiUtil::KEY_TYPE resolved(CryptokiUtil::KEY_TYPE type, const bool* keyUsage) {
    return type == CryptokiUtil::KT_BY_KEY_USAGE ? typeOf(keyUsage) : type;
}

std::string labelOf(const char* prefix, const ByteArray& id) {
    ByteArray digits(id);
    return std::string(prefix) + (id.isEmpty() ? "" : digits.toHexString());
}

const char* prefixFor(CryptokiUtil::KEY_TYPE type, const char* signing, const char* keyManagement) {
    return type == CryptokiUtil::KT_KM ? keyManagement : signing;
}

ByteArray sha1(const ByteArray& data) {
    ByteArray digest;
    SHA1().digest(data, &digest);
    return digest;
}

ByteArray pkcs1Of(const RSAPublicKey& key) {
    ByteArray der;
    key.getSubjectPublicKey(&der);
    return der;
}

// The algorithm of a SubjectPublicKeyInfo.
OssEncOID algorithmOf(const ByteArray& publicKeyInfo) {
    return pkitoolkit::decodeDer<QMPKI::SubjectPublicKeyInfo_PDU>(kLog, publicKeyInfo)
        .get_algorithm()
        .get_algorithm();
}

ByteArray publicKeyInfoOf(const X509Certificate& certificate) {
    return pkitoolkit::encodeDer<QMPKI::SubjectPublicKeyInfo_PDU>(
        kLog, certificate.getRawCertificate()->get_tbsCertificate().get_subjectPublicKeyInfo());
}

// A DER OCTET STRING around `content`; IVData is the model's bare OCTET STRING.
ByteArray octetString(const ByteArray& content) {
    return pkitoolkit::encodeDer<QMPKI::IVData_PDU>(kLog, OssString(content.view()));
}

// The PKCS #8 key, decrypted when a password is given.
ByteArray plainKey(const ByteArray& keyData, const char* password) {
    if (password == nullptr) {
        return keyData;
    }
    return pkitoolkit::openKeyFile(keyData, password);
}

// A new object of the attributes in `create`. `fail` does not return.
template <typename Attributes, typename Fail>
CK_OBJECT_HANDLE createObject(const CK_FUNCTION_LIST& list, CK_SESSION_HANDLE session,
                              Attributes& create, const Fail& fail) {
    CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE;
    const CK_RV result = list.C_CreateObject(session, create.data(), create.size(), &handle);
    if (result != CKR_OK) {
        fail(result);
    }
    return handle;
}

}  // namespace

RSAPublicKey pkitoolkit::pkcs11::rsaKeyOf(const ByteArray& modulus, const ByteArray& exponent) {
    const QMPKI::ASN1RSAPublicKey numbers{OssHugeInt::fromUnsigned(modulus),
                                          OssHugeInt::fromUnsigned(exponent)};
    const ByteArray pkcs1 = pkitoolkit::encodeDer<QMPKI::ASN1RSAPublicKey_PDU>(kLog, numbers);
    const QMPKI::SubjectPublicKeyInfo info(
        pkitoolkit::withNullParameters(QMPKI::oid::rsaEncryption), pkcs1.view());
    RSAPublicKey key;
    key.setSubjectPublicKeyInfo(&info);
    return key;
}

// Reading values.

bool CryptokiUtil::exists(std::vector<CK_ATTRIBUTE> attributes) const {
    return countObjects(attributes.data(), attributes.size()) > 0;
}

CK_RV CryptokiUtil::readValue(Handle object, CK_ATTRIBUTE_TYPE type, ByteArray* out) const {
    CK_ATTRIBUTE item = attribute(type, nullptr, 0);
    CK_RV result = getObjectAttributes(object, &item, 1);
    if (result != CKR_OK) {
        return result;
    }
    if (item.ulValueLen == CK_UNAVAILABLE_INFORMATION) {
        return CKR_ATTRIBUTE_SENSITIVE;
    }
    // The length is measured before anything is allocated for it: no key, certificate or data
    // object that a token keeps comes near the limit, so a larger one is a driver fault.
    if (item.ulValueLen > kValueLimit) {
        return CKR_GENERAL_ERROR;
    }
    std::vector<CK_BYTE> value(item.ulValueLen);
    item.pValue = value.data();
    result = getObjectAttributes(object, &item, 1);
    // A length past the buffer is a driver fault, and no byte behind the buffer is the value.
    if (result == CKR_OK && item.ulValueLen > value.size()) {
        return CKR_GENERAL_ERROR;
    }
    if (result == CKR_OK) {
        out->assign(platform::ByteView(value.data(), item.ulValueLen));
    }
    return result;
}

// Key pairs made on the token.

void CryptokiUtil::genRsaKeyPair(KEY_TYPE type, unsigned long modulusBits, ByteArray* idOut,
                                 Handle* publicKeyHandleOut, ByteArray* publicKeyInfoOut) {
    if (type != KT_SIGN_AND_KM && type != KT_SIGN && type != KT_KM) {
        logger().fail<PKIException>(pkitoolkit::kKeyUsageMissing,
                                    "키 용도가 적절하지 않습니다."_ko);
    }
    const bool decrypts = type != KT_SIGN;
    const bool verifies = type != KT_KM;
    const CK_OBJECT_CLASS publicClass = CKO_PUBLIC_KEY;
    const CK_OBJECT_CLASS privateClass = CKO_PRIVATE_KEY;
    const CK_KEY_TYPE rsa = CKK_RSA;
    const CK_ULONG bits = modulusBits;
    std::array publicTemplate{
        attribute(CKA_CLASS, publicClass),
        attribute(CKA_KEY_TYPE, rsa),
        flagAttribute(CKA_TOKEN, true),
        flagAttribute(CKA_PRIVATE, false),
        flagAttribute(CKA_WRAP, decrypts),
        flagAttribute(CKA_ENCRYPT, decrypts),
        flagAttribute(CKA_VERIFY, verifies),
        attribute(CKA_MODULUS_BITS, bits),
        attribute(CKA_PUBLIC_EXPONENT, kPublicExponent.data(), kPublicExponent.size())};
    std::array privateTemplate{
        attribute(CKA_CLASS, privateClass), attribute(CKA_KEY_TYPE, rsa),
        flagAttribute(CKA_TOKEN, true),     flagAttribute(CKA_PRIVATE, true),
        flagAttribute(CKA_SENSITIVE, true), flagAttribute(CKA_UNWRAP, false),
        flagAttribute(CKA_SIGN, true),      flagAttribute(CKA_DECRYPT, decrypts)};
    CK_MECHANISM mechanism{CKM_RSA_PKCS_KEY_PAIR_GEN, nullptr, 0};
    Handle publicKey = CK_INVALID_HANDLE;
    Handle privateKey = CK_INVALID_HANDLE;
    const std::string& failed = "키 생성에 실패하였습니다. %s(%d)"_ko;
    CK_RV result = functions().C_GenerateKeyPair(session_, &mechanism, publicTemplate.data(),
                                                 publicTemplate.size(), privateTemplate.data(),
                                                 privateTemplate.size(), &publicKey, &privateKey);
    if (result != CKR_OK) {
        failCall(pkitoolkit::kTokenKeyPairNotGenerated, failed, result);
    }
    if (publicKeyHandleOut != nullptr) {
        *publicKeyHandleOut = publicKey;
    }
    currentKey_ = privateKey;
    ByteArray modulus;
    result = readValue(publicKey, CKA_MODULUS, &modulus);
    if (result != CKR_OK) {
        failCall(pkitoolkit::kTokenKeyPairNotGenerated,
                 "생성된 키의 Modulus값을 가져올 수 없습니다. %s(%d)"_ko, result);
    }
    const ByteArray exponent(kPublicExponent.data(), kPublicExponent.size());
    const RSAPublicKey key = rsaKeyOf(modulus, exponent);
    if (publicKeyInfoOut != nullptr) {
        key.getEncoded(publicKeyInfoOut);
    }
    const ByteArray id = sha1(pkcs1Of(key));
    if (idOut != nullptr) {
        *idOut = id;
    }
    const std::string publicLabel = labelOf(prefixFor(type, "SIGN_PUB_KEY=", "KM_PUB_KEY="), id);
    const std::string privateLabel = labelOf(prefixFor(type, "SIGN_PRI_KEY=", "KM_PRI_KEY="), id);
    for (const auto& [handle, label] :
         {std::pair{privateKey, &privateLabel}, std::pair{publicKey, &publicLabel}}) {
        std::array naming{textAttribute(CKA_LABEL, label->c_str()), attribute(CKA_ID, id)};
        result = functions().C_SetAttributeValue(session_, handle, naming.data(), naming.size());
        if (result != CKR_OK) {
            failCall(pkitoolkit::kTokenKeyPairNotGenerated, failed, result);
        }
    }
}

// Public keys.

CryptokiUtil::Handle CryptokiUtil::putRsaPubKey(KEY_TYPE type, const char* label,
                                                const ByteArray* subject, const ByteArray& id,
                                                const RSAPublicKey& key, const bool* keyUsage) {
    const CK_OBJECT_CLASS objectClass = CKO_PUBLIC_KEY;
    const CK_KEY_TYPE rsa = CKK_RSA;
    if (exists({attribute(CKA_CLASS, objectClass), textAttribute(CKA_LABEL, label),
                attribute(CKA_KEY_TYPE, rsa)})) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenObjectExists,
                                            "보안토큰에 이미 같은 Label의 공개키가 존재합니다."_ko);
    }
    type = resolved(type, keyUsage);
    ByteArray modulus;
    ByteArray exponent;
    key.getPublicKeyRaw(&modulus, &exponent);
    const ByteArray noSubject;
    std::array create{attribute(CKA_CLASS, objectClass),
                      attribute(CKA_KEY_TYPE, rsa),
                      flagAttribute(CKA_TOKEN, true),
                      flagAttribute(CKA_PRIVATE, false),
                      flagAttribute(CKA_WRAP, type != KT_SIGN),
                      flagAttribute(CKA_ENCRYPT, type != KT_SIGN),
                      flagAttribute(CKA_VERIFY, isSigning(type)),
                      attribute(CKA_MODULUS, modulus),
                      attribute(CKA_PUBLIC_EXPONENT, exponent),
                      textAttribute(CKA_LABEL, label),
                      attribute(CKA_SUBJECT, subject != nullptr ? *subject : noSubject),
                      attribute(CKA_ID, id)};
    const Handle handle = createObject(functions(), session_, create, [&](CK_RV result) {
        failCall(pkitoolkit::kTokenPublicKeyNotStored,
                 "보안토큰에 공개키를 넣는 데에 실패하였습니다. %s(%d)"_ko, result);
    });
    return handle;
}

CryptokiUtil::Handle CryptokiUtil::putRsaPubKey(KEY_TYPE type, const char* label,
                                                const ByteArray* subject,
                                                const ByteArray& publicKeyInfo,
                                                const bool* keyUsage) {
    RSAPublicKey key;
    key.decode(publicKeyInfo);
    return putRsaPubKey(type, label, subject, sha1(pkcs1Of(key)), key, keyUsage);
}

CryptokiUtil::Handle CryptokiUtil::putEcdsaPubKey(const char* label, const ByteArray& publicKeyInfo,
                                                  const bool*) {
    const CK_OBJECT_CLASS objectClass = CKO_PUBLIC_KEY;
    const CK_KEY_TYPE ecdsa = CKK_ECDSA;
    if (exists({attribute(CKA_CLASS, objectClass), textAttribute(CKA_LABEL, label),
                attribute(CKA_KEY_TYPE, ecdsa)})) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenPublicKeyNotStored,
                                            "같은 Label의 ECDSA 공개키가 이미 존재합니다."_ko);
    }
    ECDSAPublicKey key;
    key.decode(publicKeyInfo);
    ByteArray domain;
    ByteArray point;
    key.getECDomainAndPubKeyString(&domain, &point);
    // Tokens hold the point as the DER OCTET STRING that they also give back.
    const ByteArray encodedPoint = octetString(point);
    std::array create{attribute(CKA_CLASS, objectClass), attribute(CKA_KEY_TYPE, ecdsa),
                      flagAttribute(CKA_TOKEN, true),    textAttribute(CKA_LABEL, label),
                      attribute(CKA_EC_PARAMS, domain),  attribute(CKA_EC_POINT, encodedPoint),
                      flagAttribute(CKA_VERIFY, true)};
    const Handle handle = createObject(functions(), session_, create, [&](CK_RV result) {
        failCall(pkitoolkit::kTokenPublicKeyNotStored,
                 "ECDSA 공개키를 보안토큰에 넣는 데에 실패하였습니다.%s(%d)"_ko, result);
    });
    return handle;
}

CryptokiUtil::Handle CryptokiUtil::putPublicKey(KEY_TYPE type, const char* label,
                                                const ByteArray* subject, const ByteArray& id,
                                                const ByteArray& publicKeyInfo,
                                                const bool* keyUsage) {
    const OssEncOID algorithm = biometric_ ? QMPKI::oid::rsaEncryption : algorithmOf(publicKeyInfo);
    if (algorithm == QMPKI::oid::id_ecPublicKey) {
        return putEcdsaPubKey(label, publicKeyInfo, keyUsage);
    }
    if (algorithm == QMPKI::oid::rsaEncryption) {
        RSAPublicKey key;
        key.decode(publicKeyInfo);
        return putRsaPubKey(type, label, subject, id, key, keyUsage);
    }
    return CK_INVALID_HANDLE;
}

// Private keys.

CryptokiUtil::Handle CryptokiUtil::putRsaPriKey(KEY_TYPE type, const char* password,
                                                const char* label, const ByteArray* subject,
                                                const ByteArray& keyData, const ByteArray& id,
                                                const bool* keyUsage) {
    const CK_OBJECT_CLASS objectClass = CKO_PRIVATE_KEY;
    const CK_KEY_TYPE rsa = CKK_RSA;
    if (exists({attribute(CKA_CLASS, objectClass), attribute(CKA_ID, id),
                attribute(CKA_KEY_TYPE, rsa)})) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenObjectExists,
                                            "같은 발급 대상, Label의 개인키가 이미 존재합니다."_ko);
    }
    type = resolved(type, keyUsage);
    RSAPrivateKey key;
    ByteArray random;
    try {
        key.decode(plainKey(keyData, password));
        key.getRandom(&random);
    } catch (const PKIException&) {
        throw;
    } catch (const std::exception&) {
        logger().fail<InvalidParameterException>(pkitoolkit::kTokenPrivateKeyNotStored,
                                                 "개인키 구조가 잘못된 형식입니다."_ko);
    }
    std::array<ByteArray, 8> parts;
    key.getModulus(&parts[0]);
    key.getPublicExponent(&parts[1]);
    key.getPrivateExponent(&parts[2]);
    key.getPrime1(&parts[3]);
    key.getPrime2(&parts[4]);
    key.getExponent1(&parts[5]);
    key.getExponent2(&parts[6]);
    key.getCoefficient(&parts[7]);
    const ByteArray noSubject;
    std::array create{attribute(CKA_CLASS, objectClass),
                      attribute(CKA_KEY_TYPE, rsa),
                      flagAttribute(CKA_TOKEN, true),
                      flagAttribute(CKA_PRIVATE, true),
                      flagAttribute(CKA_SENSITIVE, true),
                      flagAttribute(CKA_UNWRAP, type != KT_SIGN),
                      flagAttribute(CKA_DECRYPT, type != KT_SIGN),
                      flagAttribute(CKA_SIGN, isSigning(type)),
                      attribute(CKA_MODULUS, parts[0]),
                      attribute(CKA_PUBLIC_EXPONENT, parts[1]),
                      attribute(CKA_PRIVATE_EXPONENT, parts[2]),
                      attribute(CKA_PRIME_1, parts[3]),
                      attribute(CKA_PRIME_2, parts[4]),
                      attribute(CKA_EXPONENT_1, parts[5]),
                      attribute(CKA_EXPONENT_2, parts[6]),
                      attribute(CKA_COEFFICIENT, parts[7]),
                      textAttribute(CKA_LABEL, label),
                      attribute(CKA_SUBJECT, subject != nullptr ? *subject : noSubject),
                      attribute(CKA_ID, id)};
    Handle handle = CK_INVALID_HANDLE;
    const CK_RV result =
        functions().C_CreateObject(session_, create.data(), create.size(), &handle);
    for (ByteArray& part : parts) {
        part.fill(0);
    }
    if (result != CKR_OK) {
        failCall(pkitoolkit::kTokenPrivateKeyNotStored,
                 "개인키를 보안토큰에 넣는 데에 실패하였습니다. %s(%d)"_ko, result);
    }
    currentKey_ = handle;
    if (!random.isEmpty()) {
        putRandomValue(random, id);
    }
    return handle;
}

// Certificates.

CryptokiUtil::Handle CryptokiUtil::putCertificateByLabel(KEY_TYPE type,
                                                         const ByteArray& certificate,
                                                         bool withPublicKey, const char* certLabel,
                                                         const char* publicKeyLabel,
                                                         ByteArray* idOut, ByteArray* subjectOut) {
    X509Certificate decoded;
    try {
        decoded.decode(certificate);
    } catch (const PKIException& failure) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenCertificateNotStored,
                                            "보안토큰에 넣으려는 인증서에 문제가 있습니다. %s"_ko,
                                            std::string(failure.what()));
    }
    ByteArray subject;
    ByteArray issuer;
    ByteArray serial;
    decoded.getSubjectDNEncoded(&subject);
    decoded.getIssuerNameEncoded(&issuer);
    decoded.getSerialNumberEncoded(&serial);
    const ByteArray id = pkitoolkit::certificateKeyId(decoded);
    if (subjectOut != nullptr) {
        *subjectOut = subject;
    }
    if (idOut != nullptr) {
        *idOut = id;
    }
    int state = kExtensionAbsent;
    const bool* keyUsage = decoded.getKeyUsage(&state);
    const bool* usage = state == kExtensionAbsent ? nullptr : keyUsage;
    const KEY_TYPE given = type;
    type = resolved(type, usage);
    const std::string certificateName =
        certLabel != nullptr ? certLabel : labelOf(prefixFor(type, "SIGN_CERT=", "KM_CERT="), id);
    const std::string publicKeyName =
        publicKeyLabel != nullptr ? publicKeyLabel
                                  : labelOf(prefixFor(type, "SIGN_PUB_KEY=", "KM_PUB_KEY="), id);
    const CK_OBJECT_CLASS objectClass = CKO_CERTIFICATE;
    const CK_CERTIFICATE_TYPE x509 = CKC_X_509;
    if (exists({attribute(CKA_CLASS, objectClass),
                textAttribute(CKA_LABEL, certificateName.c_str()),
                attribute(CKA_CERTIFICATE_TYPE, x509)})) {
        logger().fail<DeviceErrorException>(
            pkitoolkit::kTokenObjectExists,
            "보안토큰에 같은 발급대상, Label의 인증서가 이미 존재합니다."_ko);
    }
    std::array create{attribute(CKA_CLASS, objectClass),
                      flagAttribute(CKA_TOKEN, true),
                      flagAttribute(CKA_PRIVATE, false),
                      flagAttribute(CKA_MODIFIABLE, true),
                      textAttribute(CKA_LABEL, certificateName.c_str()),
                      attribute(CKA_CERTIFICATE_TYPE, x509),
                      attribute(CKA_SUBJECT, subject),
                      attribute(CKA_ID, id),
                      attribute(CKA_ISSUER, issuer),
                      attribute(CKA_SERIAL_NUMBER, serial),
                      attribute(CKA_VALUE, certificate)};
    const Handle handle = createObject(functions(), session_, create, [&](CK_RV result) {
        failCall(pkitoolkit::kTokenCertificateNotStored,
                 "보안토큰에 인증서를 넣는 데에 실패하였습니다. %s(%d)\n"_ko, result);
    });
    if (withPublicKey) {
        putPublicKey(given, publicKeyName.c_str(), &subject, id, publicKeyInfoOf(decoded), usage);
    }
    return handle;
}

CryptokiUtil::Handle CryptokiUtil::putCertificateByLabel(KEY_TYPE type,
                                                         const ByteArray& certificate,
                                                         const char* certLabel,
                                                         const char* publicKeyLabel,
                                                         ByteArray* idOut, ByteArray* subjectOut) {
    return putCertificateByLabel(type, certificate, true, certLabel, publicKeyLabel, idOut,
                                 subjectOut);
}

void CryptokiUtil::destroyQuietly(const std::function<Handle()>& find) {
    try {
        destroyObject(find());
    } catch (const PKIException&) {
        // Cleaning up after the failure that is reported.
    }
}

CryptokiUtil::Handle CryptokiUtil::putCertNPriKey(const ByteArray& certificate,
                                                  const ByteArray& keyData, const char* password,
                                                  ByteArray* idOut, int) {
    X509Certificate decoded;
    try {
        decoded.decode(certificate);
    } catch (const PKIException& failure) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenCertificateNotStored,
                                            "보안토큰에 넣으려는 인증서에 문제가 있습니다. \n%s"_ko,
                                            std::string(failure.what()));
    }
    const ByteArray id = pkitoolkit::certificateKeyId(decoded);
    if (idOut != nullptr) {
        *idOut = id;
    }
    int state = kExtensionAbsent;
    const bool* keyUsage = decoded.getKeyUsage(&state);
    const bool* usage = state == kExtensionAbsent ? nullptr : keyUsage;
    const KEY_TYPE type = typeOf(usage);
    ByteArray subject;
    decoded.getSubjectDNEncoded(&subject);
    const std::string certificateLabel = labelOf(prefixFor(type, "SIGN_CERT=", "KM_CERT="), id);
    const std::string publicLabel = labelOf(prefixFor(type, "SIGN_PUB_KEY=", "KM_PUB_KEY="), id);
    const std::string privateLabel = labelOf(prefixFor(type, "SIGN_PRI_KEY=", "KM_PRI_KEY="), id);
    const std::string randomLabel = labelOf(kRandomLabelPrefix, id);

    const CK_OBJECT_CLASS certificateClass = CKO_CERTIFICATE;
    const CK_OBJECT_CLASS privateClass = CKO_PRIVATE_KEY;
    const CK_OBJECT_CLASS publicClass = CKO_PUBLIC_KEY;
    const CK_OBJECT_CLASS dataClass = CKO_DATA;
    const auto refuse = [&](const std::string& text) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenObjectExists, text);
    };
    if (exists({attribute(CKA_CLASS, certificateClass), attribute(CKA_ID, id)})) {
        refuse("보안토큰에 같은 ID의 인증서가 이미 존재합니다."_ko);
    }
    if (exists({attribute(CKA_CLASS, privateClass), attribute(CKA_ID, id)})) {
        refuse("보안토큰에 같은 ID의 개인키가 이미 존재합니다."_ko);
    }
    if (exists({attribute(CKA_CLASS, publicClass), attribute(CKA_ID, id)})) {
        refuse("보안토큰에 같은 ID의 공개키가 이미 존재합니다."_ko);
    }
    if (isSigning(type) &&
        exists({attribute(CKA_CLASS, dataClass), textAttribute(CKA_LABEL, randomLabel.c_str())})) {
        refuse("보안토큰에 같은 Label의 난수가 이미 존재합니다."_ko);
    }

    const auto removeCertificateAndPublicKey = [&] {
        destroyQuietly([&] { return getX509CertificateHandleByID(id); });
        destroyQuietly([&] { return getAsymmetricPublicKeyHandleByID(id, kAny); });
    };
    Handle handle = CK_INVALID_HANDLE;
    try {
        handle = putCertificateByLabel(type, certificate, true, certificateLabel.c_str(),
                                       publicLabel.c_str(), nullptr, nullptr);
    } catch (const PKIException& failure) {
        if (failure.getErrorCode() != pkitoolkit::kTokenObjectExists) {
            removeCertificateAndPublicKey();
        }
        throw;
    } catch (const std::exception&) {
        removeCertificateAndPublicKey();
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenCertificateNotStored,
                                            "보안토큰에 인증서를 넣는 데에 실패하였습니다.!!"_ko);
    }
    const auto removeAll = [&] {
        removeCertificateAndPublicKey();
        destroyQuietly([&] { return getAsymmetricPrivateKeyHandleByID(id, kAny); });
        if (isSigning(type)) {
            destroyQuietly([&] { return getObjectHandleByID(OC_RANDOM_VALUE, id); });
        }
    };
    try {
        putRsaPriKey(type, password, privateLabel.c_str(), &subject, keyData, id, usage);
    } catch (const PKIException&) {
        removeAll();
        throw;
    } catch (const std::exception&) {
        removeAll();
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenPrivateKeyNotStored,
                                            "보안토큰에 개인키를 넣는 데에 실패하였습니다.!!"_ko);
    }
    return handle;
}

// Random values.

CryptokiUtil::Handle CryptokiUtil::putRandomValue(const ByteArray& random, const ByteArray& id) {
    if (random.isEmpty()) {
        return CK_INVALID_HANDLE;
    }
    const std::string label = labelOf(kRandomLabelPrefix, id);
    const CK_OBJECT_CLASS dataClass = CKO_DATA;
    std::array create{attribute(CKA_CLASS, dataClass),
                      flagAttribute(CKA_TOKEN, true),
                      flagAttribute(CKA_PRIVATE, true),
                      textAttribute(CKA_LABEL, label.c_str()),
                      textAttribute(CKA_APPLICATION, kApplication),
                      attribute(CKA_VALUE, random)};
    const Handle handle = createObject(functions(), session_, create, [&](CK_RV result) {
        failCall(pkitoolkit::kTokenRandomNotStored,
                 "난수를 보안토큰에 넣는 데에 실패하였습니다. %s(%d)"_ko, result);
    });
    return handle;
}

void CryptokiUtil::getRandomByID(const ByteArray& id, ByteArray* out) const {
    ByteArray value;
    try {
        if (readValue(getObjectHandleByID(OC_RANDOM_VALUE, id), CKA_VALUE, &value) == CKR_OK) {
            if (out != nullptr) {
                *out = value;
            }
            return;
        }
    } catch (const PKIException&) {
        // Reported below as a missing value.
    }
    logger().fail<DeviceErrorException>(pkitoolkit::kTokenAttributeUnreadable,
                                        "해당 ID에 대한 난수값을 얻지 못했습니다."_ko);
}

ByteArray CryptokiUtil::getRandomByID(const ByteArray& id) const {
    ByteArray value;
    getRandomByID(id, &value);
    return value;
}

// Removing a holder's objects.

void CryptokiUtil::deleteCertAndKey(const ByteArray& id) {
    const Handle certificate = getX509CertificateHandleByID(id);
    ByteArray value;
    const CK_RV result = readValue(certificate, CKA_VALUE, &value);
    if (result != CKR_OK) {
        failCall(pkitoolkit::kTokenAttributeUnreadable,
                 "보안토큰에서 인증서를 읽을 수 없습니다. %s(%d)"_ko, result);
    }
    X509Certificate decoded;
    decoded.decode(value);
    const OssEncOID algorithm = algorithmOf(publicKeyInfoOf(decoded));
    CK_KEY_TYPE keyType = kAny;
    if (algorithm == QMPKI::oid::id_ecPublicKey) {
        keyType = CKK_ECDSA;
    } else if (algorithm == QMPKI::oid::rsaEncryption) {
        keyType = CKK_RSA;
    }
    destroyObject(getAsymmetricPublicKeyHandleByID(id, keyType));
    const Handle privateKey = getAsymmetricPrivateKeyHandleByID(id, keyType);
    if (privateKey == currentKey_) {
        currentKey_ = CK_INVALID_HANDLE;
    }
    destroyObject(privateKey);
    destroyObject(certificate);
    try {
        destroyObject(getObjectHandleByID(OC_RANDOM_VALUE, id));
    } catch (const PKIException&) {
        logger().info("::deleteCertAndKey 난수가 없거나 삭제할 수 없습니다."_ko);
    }
}

// Free memory.

bool CryptokiUtil::isEnoughMemory(int publicMinimum, int privateMinimum) {
    CK_TOKEN_INFO info{};
    getTokenInfo(kAny, &info);
    const auto available = [](CK_ULONG free) {
        return free == kAny || free == CK_UNAVAILABLE_INFORMATION;
    };
    if (!available(info.ulFreePublicMemory) &&
        info.ulFreePublicMemory < static_cast<CK_ULONG>(static_cast<unsigned int>(publicMinimum))) {
        logger().fail<DeviceErrorException>(
            pkitoolkit::kTokenMemoryLow,
            "보안토큰에 공개영역 용량이 부족합니다.\n\n현재 용량 : %d(최소 : %d), "_ko,
            static_cast<int>(info.ulFreePublicMemory), publicMinimum);
    }
    if (!available(info.ulFreePrivateMemory) &&
        info.ulFreePrivateMemory <
            static_cast<CK_ULONG>(static_cast<unsigned int>(privateMinimum))) {
        logger().fail<DeviceErrorException>(
            pkitoolkit::kTokenMemoryLow,
            "보안토큰에 비공개영역 용량이 부족합니다.\n\n현재 용량 : %d(최소 : %d), "_ko,
            static_cast<int>(info.ulFreePrivateMemory), privateMinimum);
    }
    return true;
}
