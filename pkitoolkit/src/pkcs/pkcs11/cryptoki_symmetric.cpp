// ECDSA pairs and secret keys made on the token, and the work of secret keys.
#include <array>
#include <string>
#include <vector>

#include "pkitoolkit/src/crypto/ecdsa_keys.h"
#include "pkitoolkit/src/pkcs/pkcs11/attributes.h"
#include "pkitoolkit/src/pkcs/pkcs11/codes.h"
#include "pkitoolkit/src/pkcs/pkcs11/cryptoki_util.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "platform/code_page.h"

using namespace pkitoolkit::pkcs11;
using QMPKI::DeviceErrorException;
using QMPKI::PKIException;

namespace {

// No PKCS #11 call carries more than this.
constexpr size_t kBlockSize = 10240000;
// Room for the padding that a block cipher adds.
constexpr size_t kSpareBlock = 16;

// The four calls of one direction: encryption or decryption.
struct CipherCalls {
    CK_C_EncryptInit init;
    CK_C_Encrypt whole;
    CK_C_EncryptUpdate update;
    CK_C_EncryptFinal final;
};

// CBC with the fixed IV: one call for a single block, else blocks of `kBlockSize` and the final
// part. `fail` does not return.
template <typename Fail>
void runCipher(const CipherCalls& calls, CK_SESSION_HANDLE session, CK_MECHANISM_TYPE type,
               CK_OBJECT_HANDLE key, const ByteArray& in, ByteArray* out, const Fail& fail) {
    std::array<CK_BYTE, 8> iv = fixedIv();
    CK_MECHANISM mechanism{type, iv.data(), iv.size()};
    CK_RV result = calls.init(session, &mechanism, key);
    const auto check = [&](CK_ULONG written = 0, CK_ULONG room = 0) {
        // A driver that claims to have written past the room it was given is not believed.
        if (result == CKR_OK && written > room) {
            result = CKR_GENERAL_ERROR;
        }
        if (result != CKR_OK) {
            fail(result);
        }
    };
    check();
    std::vector<CK_BYTE> output(in.size() + kSpareBlock);
    CK_ULONG written = 0;
    auto* data = const_cast<CK_BYTE*>(in.data());
    if (in.size() <= kBlockSize) {
        CK_ULONG length = output.size();
        result = calls.whole(session, data, in.size(), output.data(), &length);
        check(length, output.size());
        written = length;
    } else {
        for (size_t offset = 0;; offset += kBlockSize) {
            const size_t part = std::min(kBlockSize, in.size() - offset);
            const CK_ULONG room = output.size() - written;
            CK_ULONG length = room;
            result = calls.update(session, data + offset, part, output.data() + written, &length);
            check(length, room);
            written += length;
            if (part < kBlockSize) {
                break;
            }
        }
        const CK_ULONG room = output.size() - written;
        CK_ULONG length = room;
        result = calls.final(session, output.data() + written, &length);
        check(length, room);
        written += length;
    }
    if (out != nullptr) {
        out->assign(platform::ByteView(output.data(), written));
    }
}

// The DER of an OBJECT IDENTIFIER, as CKA_EC_PARAMS holds a named curve.
ByteArray encodedOid(const char* dotted) {
    const OssEncOID oid(dotted);
    const ByteArray contents(oid.bytes());
    ByteArray der(platform::ByteView(
        std::array<unsigned char, 2>{0x06, static_cast<unsigned char>(contents.length())}));
    der.append(contents);
    return der;
}

}  // namespace

int CryptokiUtil::genEcdsaKeyPair(const char* label, ENUM_ECDSA_CURVE curve, unsigned long,
                                  Handle* publicKeyHandleOut, ByteArray* publicKeyOut) {
    const CK_OBJECT_CLASS privateClass = CKO_PRIVATE_KEY;
    const CK_OBJECT_CLASS publicClass = CKO_PUBLIC_KEY;
    const CK_KEY_TYPE ecdsa = CKK_ECDSA;
    if (exists({attribute(CKA_CLASS, privateClass), textAttribute(CKA_LABEL, label),
                attribute(CKA_KEY_TYPE, ecdsa)})) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenKeyPairNotGenerated,
                                            "입력된 이름의 ECDSA 개인키가 이미 존재합니다."_ko);
    }
    if (exists({attribute(CKA_CLASS, publicClass), textAttribute(CKA_LABEL, label),
                attribute(CKA_KEY_TYPE, ecdsa)})) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenKeyPairNotGenerated,
                                            "입력된 이름의 ECDSA 공개키가 이미 존재합니다."_ko);
    }
    const char* oid = pkitoolkit::pkcs11::oidOf(curve);
    const std::string& failed = "ECDSA 키쌍을 생성하는 데에 실패하였습니다."_ko;
    if (oid == nullptr) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenKeyPairNotGenerated, failed);
    }
    const ByteArray parameters = encodedOid(oid);
    std::array publicTemplate{
        flagAttribute(CKA_TOKEN, true),       flagAttribute(CKA_PRIVATE, false),
        flagAttribute(CKA_VERIFY, true),      flagAttribute(CKA_DERIVE, false),
        attribute(CKA_EC_PARAMS, parameters), textAttribute(CKA_LABEL, label)};
    std::array privateTemplate{flagAttribute(CKA_TOKEN, true),     flagAttribute(CKA_PRIVATE, true),
                               flagAttribute(CKA_SENSITIVE, true), flagAttribute(CKA_SIGN, true),
                               flagAttribute(CKA_DERIVE, false),   textAttribute(CKA_LABEL, label)};
    CK_MECHANISM mechanism{CKM_ECDSA_KEY_PAIR_GEN, nullptr, 0};
    Handle publicKey = CK_INVALID_HANDLE;
    Handle privateKey = CK_INVALID_HANDLE;
    if (functions().C_GenerateKeyPair(session_, &mechanism, publicTemplate.data(),
                                      publicTemplate.size(), privateTemplate.data(),
                                      privateTemplate.size(), &publicKey, &privateKey) != CKR_OK) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenKeyPairNotGenerated, failed);
    }
    if (publicKeyHandleOut != nullptr) {
        *publicKeyHandleOut = publicKey;
    }
    currentKey_ = privateKey;
    try {
        getEcdsaPubKey(publicKey, publicKeyOut);
    } catch (const PKIException&) {
        logger().fail<DeviceErrorException>(
            pkitoolkit::kTokenKeyPairNotGenerated,
            "생성한 키쌍 중 공개키의 정보를 읽어오는 데에 실패하였습니다."_ko);
    }
    return 0;
}

CK_MECHANISM_TYPE CryptokiUtil::getSymmetricKeyGenType(CK_KEY_TYPE keyType) {
    switch (keyType) {
        case CKK_RC2:
            return CKM_RC2_KEY_GEN;
        case CKK_DES:
            return CKM_DES_KEY_GEN;
        case CKK_DES3:
            return CKM_DES3_KEY_GEN;
        case CKK_CAST:
            return CKM_CAST_KEY_GEN;
        case CKK_CAST3:
            return CKM_CAST3_KEY_GEN;
        case CKK_CAST128:
            return CKM_CAST128_KEY_GEN;
        case CKK_RC5:
            return CKM_RC5_KEY_GEN;
        case CKK_IDEA:
            return CKM_IDEA_KEY_GEN;
        case CKK_CDMF:
            return CKM_CDMF_KEY_GEN;
        default:
            return kAny;
    }
}

CK_MECHANISM_TYPE CryptokiUtil::getSymmetricKeyEncType(CK_KEY_TYPE keyType) {
    switch (keyType) {
        case CKK_RC2:
            return CKM_RC2_CBC;
        case CKK_DES:
            return CKM_DES_CBC_PAD;
        case CKK_DES3:
            return CKM_DES3_CBC_PAD;
        case CKK_CAST:
            return CKM_CAST_CBC;
        case CKK_CAST3:
            return CKM_CAST3_CBC;
        case CKK_CAST128:
            return CKM_CAST128_CBC;
        case CKK_RC5:
            return CKM_RC5_CBC;
        case CKK_IDEA:
            return CKM_IDEA_CBC;
        case CKK_CDMF:
            return CKM_CDMF_CBC;
        default:
            return kAny;
    }
}

CryptokiUtil::Handle CryptokiUtil::genSymmetricKey(const char* label, CK_KEY_TYPE keyType,
                                                   CK_ATTRIBUTE* attributes, unsigned long count) {
    const CK_OBJECT_CLASS secretClass = CKO_SECRET_KEY;
    if (exists({attribute(CKA_CLASS, secretClass), textAttribute(CKA_LABEL, label)})) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenObjectExists,
                                            "보안토큰에 같은 Label의 대칭키가 이미 존재합니다."_ko);
    }
    CK_MECHANISM mechanism{getSymmetricKeyGenType(keyType), nullptr, 0};
    Handle key = CK_INVALID_HANDLE;
    const CK_RV result = functions().C_GenerateKey(session_, &mechanism, attributes, count, &key);
    if (result != CKR_OK) {
        failCall(pkitoolkit::kTokenSecretKeyNotGenerated,
                 "보안토큰에 대칭키를 생성하는 데에 실패하였습니다. %s(%d)"_ko, result);
    }
    return key;
}

CryptokiUtil::Handle CryptokiUtil::getSymmetricKeyByLabel(const char* label,
                                                          CK_KEY_TYPE* keyTypeOut) const {
    Handle key = CK_INVALID_HANDLE;
    try {
        key = getObjectHandleByLabel(OC_SECRET_KEY, label);
    } catch (const PKIException&) {
        logger().fail<DeviceErrorException>(
            pkitoolkit::kTokenObjectNotFound,
            "보안토큰에 해당 Label의 대칭키가 존재하지 않습니다."_ko);
    }
    readSecretKeyType(key, keyTypeOut);
    return key;
}

CryptokiUtil::Handle CryptokiUtil::getSymmetricKeyByID(const ByteArray& id,
                                                       CK_KEY_TYPE* keyTypeOut) const {
    Handle key = CK_INVALID_HANDLE;
    try {
        key = getObjectHandleByID(OC_SECRET_KEY, id);
    } catch (const PKIException& failure) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenObjectNotFound,
                                            "보안토큰에 해당 ID의 대칭키가 존재하지 않습니다.%s"_ko,
                                            std::string(failure.what()));
    }
    readSecretKeyType(key, keyTypeOut);
    return key;
}

void CryptokiUtil::readSecretKeyType(Handle key, CK_KEY_TYPE* keyTypeOut) const {
    CK_KEY_TYPE keyType = 0;
    CK_ATTRIBUTE item = attribute(CKA_KEY_TYPE, keyType);
    const CK_RV result = getObjectAttributes(key, &item, 1);
    if (result != CKR_OK) {
        logger().fail<DeviceErrorException>(
            pkitoolkit::kTokenAttributeUnreadable,
            "보안토큰에서 해당 대칭키의 Type을 얻을 수 없습니다.%s"_ko, getCryptokiRetCode(result));
    }
    if (keyTypeOut != nullptr) {
        *keyTypeOut = keyType;
    }
}

void CryptokiUtil::symmetricEncrypt(Handle key, CK_KEY_TYPE keyType, const ByteArray& in,
                                    ByteArray* out) const {
    const std::string& failed = "대칭키로 암호화하는 데에 실패하였습니다. %s(%d)"_ko;
    const CK_FUNCTION_LIST& list = functions();
    runCipher({list.C_EncryptInit, list.C_Encrypt, list.C_EncryptUpdate, list.C_EncryptFinal},
              session_, getSymmetricKeyEncType(keyType), key, in, out,
              [&](CK_RV result) { failCall(pkitoolkit::kTokenEncryptionFailed, failed, result); });
}

void CryptokiUtil::symmetricDecrypt(Handle key, CK_KEY_TYPE keyType, const ByteArray& in,
                                    ByteArray* out) const {
    const std::string& failed = "대칭키로 복호화하는 데에 실패하였습니다. %s(%d)"_ko;
    const CK_FUNCTION_LIST& list = functions();
    runCipher({list.C_DecryptInit, list.C_Decrypt, list.C_DecryptUpdate, list.C_DecryptFinal},
              session_, getSymmetricKeyEncType(keyType), key, in, out,
              [&](CK_RV result) { failCall(pkitoolkit::kTokenDecryptionFailed, failed, result); });
}
