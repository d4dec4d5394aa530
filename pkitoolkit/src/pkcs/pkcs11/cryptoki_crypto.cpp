// Signing, verification, encryption and decryption with keys that stay on the token.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pkitoolkit/src/crypto/ecdsa_keys.h"
#include "pkitoolkit/src/crypto/ecdsa_signature.h"
#include "pkitoolkit/src/crypto/message_digest.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/crypto/rsa_signature.h"
#include "pkitoolkit/src/pkcs/pkcs11/attributes.h"
#include "pkitoolkit/src/pkcs/pkcs11/codes.h"
#include "pkitoolkit/src/pkcs/pkcs11/cryptoki_util.h"
#include "pkitoolkit/src/pkcs/pkcs11/key_values.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "pkitoolkit/src/util/util.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "platform/code_page.h"

using namespace pkitoolkit::pkcs11;
using QMPKI::DeviceErrorException;
using QMPKI::PKIException;

namespace {

constinit const pkitoolkit::Logger kLog{"CryptokiUtil"};

constexpr size_t kRsaSignatureRoom = 4096;
// Room for the largest curve, whose raw signature is 132 bytes.
constexpr size_t kEcdsaSignatureRoom = 256;

ByteArray hexBytes(const char* digits) {
    ByteArray bytes;
    bytes.fromHexString(digits);
    return bytes;
}

// The DigestInfo header for the digest of `type`.
const char* digestInfoPrefix(AlgorithmType type) {
    switch (type) {
        case kAlgMd5:
            return "3020300c06082a864886f70d020505000410";
        case kAlgSha256:
            return "3031300d060960864801650304020105000420";
        case kAlgSha384:
            return "3041300d060960864801650304020205000430";
        case kAlgSha512:
            return "3051300d060960864801650304020305000440";
        case kAlgHas160:
            return "3024300c06082a831a8c9a44010205000414";
        default:
            return "3021300906052b0e03021a05000414";
    }
}

ByteArray digestOf(const ByteArray& hashOid, const ByteArray& data) {
    const std::unique_ptr<MessageDigest> digest(MessageDigest::getInstanceByOID(hashOid.c_str()));
    ByteArray out;
    digest->digest(data, &out);
    return out;
}

// The point inside the DER OCTET STRING that tokens give, or the value itself when it is none.
ByteArray bareOctets(const ByteArray& value) {
    if (value.length() < 2 || value.at(0) != 0x04) {
        return value;
    }
    unsigned int header = 2;
    unsigned int length = value.at(1);
    if (length > 0x80) {
        const unsigned int digits = length & 0x7FU;
        if (digits > 2 || value.length() < 2 + digits) {
            return value;
        }
        length = 0;
        for (unsigned int i = 0; i < digits; ++i) {
            length = length << 8 | value.at(2 + i);
        }
        header += digits;
    }
    if (header + length != value.length()) {
        return value;
    }
    return ByteArray(value.data() + header, length);
}

// The key of the certificate that shares the private key's identifier, which is what others verify
// its signatures with, or else its public key object; none when the token holds neither.
std::optional<RSAPublicKey> verifyingKey(const CryptokiUtil& token, CK_OBJECT_HANDLE privateKey) {
    try {
        ByteArray id;
        token.getObjectID(privateKey, &id);
        try {
            ByteArray encoding;
            token.getX509Certificate(token.getX509CertificateHandleByID(id), &encoding, nullptr,
                                     nullptr);
            QMPKI::X509Certificate certificate;
            certificate.decode(encoding);
            RSAPublicKey key;
            key.setSubjectPublicKeyInfo(
                &certificate.getRawCertificate()->get_tbsCertificate().get_subjectPublicKeyInfo());
            return key;
        } catch (const PKIException&) {
            RSAPublicKey key;
            token.getRsaPublicKey(token.getAsymmetricPublicKeyHandleByID(id, CKK_RSA), &key);
            return key;
        }
    } catch (const PKIException&) {
        return std::nullopt;
    }
}

// Whether `signature` is the key's over `digest`. A faulty RSA signature, handed on, can tell its
// receiver the private key.
bool isSignatureOf(RSAPublicKey& key, AlgorithmType digestType, const ByteArray& digest,
                   const ByteArray& signature) {
    try {
        RSASignature engine;
        engine.initVerify(&key, true);
        engine.setMessageDigestAlgorithm(digestType);
        engine.update(digest);
        return engine.verify(&signature);
    } catch (const PKIException&) {
        return false;
    }
}

CK_BYTE* input(const ByteArray& bytes) {
    return const_cast<CK_BYTE*>(bytes.data());
}

// The init with a mechanism without parameters, then the one call that answers into `output`,
// of which the length written is returned. `fail` does not return.
template <typename Init, typename Call, typename Fail>
CK_ULONG initAndCall(Init init, Call call, CK_SESSION_HANDLE session, CK_MECHANISM_TYPE type,
                     CK_OBJECT_HANDLE key, const ByteArray& in, std::vector<CK_BYTE>* output,
                     const Fail& fail) {
    CK_MECHANISM mechanism{type, nullptr, 0};
    CK_RV result = init(session, &mechanism, key);
    if (result != CKR_OK) {
        fail(result);
    }
    CK_ULONG length = output->size();
    result = call(session, input(in), in.length(), output->data(), &length);
    // A driver that claims to have written past the buffer is not believed.
    if (result == CKR_OK && length > output->size()) {
        result = CKR_GENERAL_ERROR;
    }
    if (result != CKR_OK) {
        fail(result);
    }
    return length;
}

}  // namespace

int CryptokiUtil::makeDigestInfoForSign(const ByteArray& hashOid, bool hashed,
                                        const ByteArray& data, ByteArray* out) {
    const pki_algorithm_info* row = Util::find_algorithm_info_by_oid(hashOid.c_str());
    if (row == nullptr) {
        kLog.fail<DeviceErrorException>(pkitoolkit::kTokenSigningFailed,
                                        "알수 없는 hash 알고리즘입니다."_ko);
    }
    ByteArray info = hexBytes(digestInfoPrefix(row->type));
    info.append(hashed ? data : digestOf(hashOid, data));
    if (out != nullptr) {
        *out = info;
    }
    return 0;
}

void CryptokiUtil::sign(Handle privateKey, const ByteArray& hashOid, bool hashed,
                        const ByteArray& data, ByteArray* signatureOut) {
    CK_KEY_TYPE keyType = 0;
    if (getPrivateKeyInfo(privateKey, &keyType, nullptr, nullptr, nullptr, nullptr) != CKR_OK) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenSigningFailed,
                                            "주어진 키로는 서명할 수 없습니다."_ko);
    }
    currentKey_ = privateKey;
    ByteArray signature;
    if (keyType == CKK_RSA) {
        ByteArray info;
        makeDigestInfoForSign(hashOid, hashed, data, &info);
        rsaSign(privateKey, info, &signature);
        auto key = verifyingKey(*this, privateKey);
        const pki_algorithm_info* digestRow = Util::find_algorithm_info_by_oid(hashOid.c_str());
        if (key && !isSignatureOf(*key, digestRow->type, hashed ? data : digestOf(hashOid, data),
                                  signature)) {
            failCall(pkitoolkit::kTokenSigningFailed, "RSA 서명에 실패하였습니다. %s(%d)"_ko,
                     CKR_SIGNATURE_INVALID);
        }
    } else if (keyType == CKK_ECDSA) {
        ecdsaSign(privateKey, hashed ? data : digestOf(hashOid, data), &signature);
    } else {
        // KCDSA too: no signature of it can be made here, and an empty one is no success.
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenSigningFailed,
                                            "주어진 키로는 서명할 수 없습니다."_ko);
    }
    if (signatureOut != nullptr) {
        *signatureOut = signature;
    }
}

void CryptokiUtil::sign(Handle privateKey, const ByteArray& hashOid, const ByteArray& data,
                        ByteArray* signatureOut) {
    sign(privateKey, hashOid, false, data, signatureOut);
}

void CryptokiUtil::verify(Handle publicKey, const ByteArray& hashOid, const ByteArray& data,
                          const ByteArray& signature) const {
    CK_KEY_TYPE keyType = 0;
    if (getPublicKeyInfo(publicKey, &keyType, nullptr, nullptr, nullptr) != CKR_OK ||
        (keyType != CKK_RSA && keyType != CKK_ECDSA)) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenVerificationFailed,
                                            "주어진 키로는 서명할 수 없습니다."_ko);
    }
    if (keyType == CKK_RSA) {
        ByteArray info;
        makeDigestInfoForSign(hashOid, false, data, &info);
        rsaVerify(publicKey, info, signature);
    } else {
        ecdsaVerify(publicKey, digestOf(hashOid, data), signature);
    }
}

void CryptokiUtil::rsaSign(Handle privateKey, const ByteArray& input, ByteArray* out) const {
    if (out != nullptr) {
        out->clear();
    }
    const std::string& failed = "RSA 서명에 실패하였습니다. %s(%d)"_ko;
    std::vector<CK_BYTE> signature(kRsaSignatureRoom);
    const CK_ULONG length = initAndCall(
        functions().C_SignInit, functions().C_Sign, session_, CKM_RSA_PKCS, privateKey, input,
        &signature,
        [&](CK_RV result) { failCall(pkitoolkit::kTokenSigningFailed, failed, result); });
    if (out != nullptr) {
        out->assign(platform::ByteView(signature.data(), length));
    }
}

void CryptokiUtil::rsaVerify(Handle publicKey, const ByteArray& input,
                             const ByteArray& signature) const {
    const std::string& failed = "RSA 공개키로 검증하는 데에 실패하였습니다. %s(%d)"_ko;
    CK_MECHANISM mechanism{CKM_RSA_PKCS, nullptr, 0};
    CK_RV result = functions().C_VerifyInit(session_, &mechanism, publicKey);
    if (result != CKR_OK) {
        failCall(pkitoolkit::kTokenVerificationFailed, failed, result);
    }
    result = functions().C_Verify(session_, ::input(input), input.length(), ::input(signature),
                                  signature.length());
    if (result != CKR_OK) {
        failCall(pkitoolkit::kTokenVerificationFailed, failed, result);
    }
}

int CryptokiUtil::ecdsaSign(Handle privateKey, const ByteArray& digest, ByteArray* out) const {
    if (out != nullptr) {
        out->clear();
    }
    CK_MECHANISM mechanism{CKM_ECDSA, nullptr, 0};
    CK_RV result = functions().C_SignInit(session_, &mechanism, privateKey);
    if (result != CKR_OK) {
        failCall(pkitoolkit::kTokenSigningFailed,
                 "ECDSA 키로 서명을 하는 데에 실패하였습니다.%s(%d)"_ko, result);
    }
    std::array<CK_BYTE, kEcdsaSignatureRoom> raw{};
    CK_ULONG length = raw.size();
    result = functions().C_Sign(session_, input(digest), digest.length(), raw.data(), &length);
    if (result == CKR_OK && length > raw.size()) {
        result = CKR_GENERAL_ERROR;
    }
    if (result != CKR_OK) {
        failCall(pkitoolkit::kTokenSigningFailed,
                 "ECDSA 키로 서명을 하는 데에 실패하였습니다..%s(%d)"_ko, result);
    }
    const ByteArray rawValue(raw.data(), static_cast<unsigned int>(length));
    ECDSASignature signature;
    signature.setSign(&rawValue);
    if (out != nullptr) {
        signature.encode(out);
    }
    return 0;
}

int CryptokiUtil::ecdsaVerify(Handle publicKey, const ByteArray& digest,
                              const ByteArray& signature) const {
    ByteArray parameters;
    ByteArray point;
    readEcValues(publicKey, &parameters, &point);
    CK_RV verified = CKR_SIGNATURE_INVALID;
    try {
        // An uncompressed point: 04, then two coordinates of the field's size. `getSign` makes
        // each half one byte longer than the whole bytes of the size it is given.
        const unsigned int coordinate = bareOctets(point).length() / 2;
        const int fieldBits = static_cast<int>(coordinate > 0 ? (coordinate - 1) * 8 : 0);
        ECDSASignature decoded;
        decoded.decode(signature);
        ByteArray raw;
        decoded.getSign(&raw, fieldBits);
        CK_MECHANISM mechanism{CKM_ECDSA, nullptr, 0};
        verified = functions().C_VerifyInit(session_, &mechanism, publicKey);
        if (verified == CKR_OK) {
            verified = functions().C_Verify(session_, input(digest), digest.length(), input(raw),
                                            raw.length());
        }
    } catch (const PKIException&) {
        verified = CKR_SIGNATURE_INVALID;
    }
    if (verified != CKR_OK) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenVerificationFailed,
                                            "ECDSA 키로 검증하는 데에 실패하였습니다."_ko);
    }
    return 0;
}

void CryptokiUtil::readEcValues(Handle publicKey, ByteArray* parameters, ByteArray* point,
                                pkitoolkit::Site site) const {
    CK_RV result = readValue(publicKey, CKA_EC_PARAMS, parameters);
    if (result == CKR_OK) {
        result = readValue(publicKey, CKA_EC_POINT, point);
    }
    if (result != CKR_OK) {
        failCall({pkitoolkit::kTokenAttributeUnreadable, site},
                 "ECDSA 키의 속성을 얻는 데에 실패하였습니다. %s(%d)"_ko, result);
    }
}

CK_ULONG CryptokiUtil::modulusBits(Handle key) const {
    CK_ULONG bits = 0;
    CK_ATTRIBUTE item = attribute(CKA_MODULUS_BITS, bits);
    if (getObjectAttributes(key, &item, 1) == CKR_OK) {
        return bits;
    }
    // A private key need not tell its size; its modulus does.
    ByteArray modulus;
    if (readValue(key, CKA_MODULUS, &modulus) != CKR_OK) {
        return 0;
    }
    return modulus.length() * 8;
}

void CryptokiUtil::rsaPubEncrypt(Handle publicKey, const ByteArray& data, ByteArray* out) const {
    const std::string& failed = "RSA 공개키로 암호화하는 데에 실패하였습니다. %s(%d)"_ko;
    const CK_ULONG bits = modulusBits(publicKey);
    const CK_ULONG size = (bits + 7) / 8;
    // Refused before the operation starts, which would otherwise stay active on the session.
    if (size < 11 || data.length() > size - 11) {
        logger().fail<DeviceErrorException>(
            pkitoolkit::kTokenEncryptionFailed,
            "현재 %d Bits로 된 키에서는 원문의 길이가 %dBytes를 넘으면 안됩니다."_ko,
            static_cast<int>(bits), static_cast<int>(size < 11 ? 0 : size - 11));
    }
    std::vector<CK_BYTE> cipher(size);
    const CK_ULONG length = initAndCall(
        functions().C_EncryptInit, functions().C_Encrypt, session_, CKM_RSA_PKCS, publicKey, data,
        &cipher,
        [&](CK_RV result) { failCall(pkitoolkit::kTokenEncryptionFailed, failed, result); });
    if (out != nullptr) {
        out->assign(platform::ByteView(cipher.data(), length));
    }
}

void CryptokiUtil::rsaPriDecrypt(Handle privateKey, const ByteArray& cipher, ByteArray* out) const {
    if (out != nullptr) {
        out->clear();
    }
    const std::string& failed = "개인키로 복호화하는 데에 실패하였습니다. %s(%d)"_ko;
    ByteArray id;
    getObjectID(privateKey, &id);
    const CK_ULONG size = (modulusBits(getAsymmetricPublicKeyHandleByID(id, CKK_RSA)) + 7) / 8;
    // Refused before the operation starts, which would otherwise stay active on the session.
    if (cipher.length() != size) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenDecryptionFailed,
                                            "잘못된 암호문의 길이입니다."_ko);
    }
    std::vector<CK_BYTE> plain(size);
    const CK_ULONG length = initAndCall(
        functions().C_DecryptInit, functions().C_Decrypt, session_, CKM_RSA_PKCS, privateKey,
        cipher, &plain,
        [&](CK_RV result) { failCall(pkitoolkit::kTokenDecryptionFailed, failed, result); });
    if (out != nullptr) {
        out->assign(platform::ByteView(plain.data(), length));
    }
    std::fill(plain.begin(), plain.end(), 0);
}

void CryptokiUtil::decryptWithAsymmetricKey(Handle privateKey, const ByteArray& cipher,
                                            ByteArray* out) const {
    CK_KEY_TYPE keyType = 0;
    if (getPrivateKeyInfo(privateKey, &keyType, nullptr, nullptr, nullptr, nullptr) != CKR_OK ||
        keyType != CKK_RSA) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenAlgorithmUnsupported,
                                            "지원하지 않는 복호화 알고리즘입니다."_ko);
    }
    rsaPriDecrypt(privateKey, cipher, out);
}

// Reading keys and certificates back.

int CryptokiUtil::getRsaPublicKey(Handle publicKey, RSAPublicKey* out) const {
    ByteArray modulus;
    ByteArray exponent;
    CK_RV result = readValue(publicKey, CKA_MODULUS, &modulus);
    if (result == CKR_OK) {
        result = readValue(publicKey, CKA_PUBLIC_EXPONENT, &exponent);
    }
    if (result != CKR_OK) {
        failCall(pkitoolkit::kTokenAttributeUnreadable,
                 "보안토큰의 RSA 공개키에 대한 속성을 얻는 데에 실패하였습니다. %s(%d)"_ko, result);
    }
    if (out != nullptr) {
        *out = rsaKeyOf(modulus, exponent);
    }
    return 0;
}

int CryptokiUtil::getEcdsaPubKey(Handle publicKey, ByteArray* out) const {
    if (out != nullptr) {
        out->clear();
    }
    ByteArray parameters;
    ByteArray point;
    readEcValues(publicKey, &parameters, &point);
    ECDSAPublicKey key;
    key.setECDomainAndPubKeyString(&parameters, &point);
    if (out != nullptr) {
        key.encode(out);
    }
    return 0;
}

void CryptokiUtil::getX509Certificate(Handle certificate, ByteArray* value, ByteArray* label,
                                      ByteArray* id) const {
    const auto read = [&](CK_ATTRIBUTE_TYPE type, ByteArray* out) {
        if (out == nullptr) {
            return;
        }
        const CK_RV result = readValue(certificate, type, out);
        if (result != CKR_OK) {
            logger().fail<DeviceErrorException>(pkitoolkit::kTokenAttributeUnreadable,
                                                "보안토큰의 해당 인증서를 얻을 수 없습니다.(%d)"_ko,
                                                static_cast<int>(static_cast<uint32_t>(result)));
        }
    };
    read(CKA_VALUE, value);
    read(CKA_LABEL, label);
    read(CKA_ID, id);
}

void CryptokiUtil::getX509CertificateByLabel(const char* label, const ByteArray&,
                                             ByteArray* value) const {
    Handle certificate = CK_INVALID_HANDLE;
    try {
        certificate = getObjectHandleByLabel(OC_X509_CERTIFICATE, label);
    } catch (const PKIException&) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenAttributeUnreadable,
                                            "보안토큰에서 해당 인증서를 찾을 수 없습니다."_ko);
    }
    ByteArray bytes;
    if (readValue(certificate, CKA_VALUE, &bytes) != CKR_OK) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenAttributeUnreadable,
                                            "보안토큰에서 해당 인증서를 얻을 수 없습니다."_ko);
    }
    if (value != nullptr) {
        *value = bytes;
    }
}

// KCDSA keys are not supported: each of these fails, so that none passes for done.

int CryptokiUtil::genKcdsaKeyPair(const char*, unsigned long, Handle*, ByteArray*) {
    logger().fail<DeviceErrorException>(pkitoolkit::kTokenAlgorithmUnsupported,
                                        "해당 키 알고리즘은 지원하지 않습니다."_ko);
}

int CryptokiUtil::putKcdsaPriKey(const char*, const ByteArray&, const bool*) {
    logger().fail<DeviceErrorException>(pkitoolkit::kTokenAlgorithmUnsupported,
                                        "해당 키 알고리즘은 지원하지 않습니다."_ko);
}

int CryptokiUtil::putKcdsaPubKey(const char*, const ByteArray&, const bool*) {
    logger().fail<DeviceErrorException>(pkitoolkit::kTokenAlgorithmUnsupported,
                                        "해당 키 알고리즘은 지원하지 않습니다."_ko);
}

int CryptokiUtil::getKcdsaPubKey(Handle, ByteArray*) const {
    logger().fail<DeviceErrorException>(pkitoolkit::kTokenAlgorithmUnsupported,
                                        "해당 키 알고리즘은 지원하지 않습니다."_ko);
}

int CryptokiUtil::kcdsaSign(Handle, const ByteArray&, ByteArray*) const {
    logger().fail<DeviceErrorException>(pkitoolkit::kTokenSigningFailed,
                                        "주어진 키로는 서명할 수 없습니다."_ko);
}

int CryptokiUtil::kcdsaVerify(Handle, const ByteArray&, const ByteArray&) const {
    logger().fail<DeviceErrorException>(pkitoolkit::kTokenVerificationFailed,
                                        "주어진 키로는 서명할 수 없습니다."_ko);
}

// Requests that a biometric token answers in a data object.

ByteArray CryptokiUtil::askBiometricToken_(const char* label, const ByteArray* value) {
    const std::string& failed = "IDN 값을 얻어오는 데에 실패하였습니다.%s(%d)"_ko;
    const CK_OBJECT_CLASS dataClass = CKO_DATA;
    std::vector<CK_ATTRIBUTE> request{attribute(CKA_CLASS, dataClass),
                                      pkitoolkit::pkcs11::flagAttribute(CKA_TOKEN, true),
                                      pkitoolkit::pkcs11::flagAttribute(CKA_PRIVATE, true),
                                      pkitoolkit::pkcs11::textAttribute(CKA_LABEL, label)};
    if (value != nullptr) {
        request.push_back(attribute(CKA_VALUE, *value));
    }
    Handle object = CK_INVALID_HANDLE;
    CK_RV result = functions().C_CreateObject(session_, request.data(), request.size(), &object);
    ByteArray answer;
    if (result == CKR_OK) {
        result = readValue(object, CKA_VALUE, &answer);
    }
    if (result != CKR_OK) {
        failCall(pkitoolkit::kTokenIdentityUnreadable, failed, result);
    }
    ByteArray bytes;
    bytes.fromHexString(std::string(answer.text()).c_str());
    return bytes;
}

void CryptokiUtil::getIDN(int corporation, ByteArray* out) {
    if (!biometric_) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenIdentityUnreadable,
                                            "BIO 보안토큰에서만 지원되는 기능입니다."_ko);
    }
    const ByteArray answer =
        askBiometricToken_(corporation != 0 ? "Corporation" : "Person", nullptr);
    if (out != nullptr) {
        *out = answer;
    }
}

void CryptokiUtil::getDevAuthValue(unsigned char devAuth, const ByteArray& challenge,
                                   ByteArray* out) {
    const std::string label =
        platform::printfFormat("DevAuth=%02X", static_cast<unsigned int>(devAuth));
    const ByteArray answer = askBiometricToken_(label.c_str(), &challenge);
    if (out != nullptr) {
        *out = answer;
    }
}
