// Private keys that arrive as bytes, put on the token by unwrapping them under a temporary key.
#include <array>
#include <string>
#include <vector>

#include "pkitoolkit/src/crypto/ecdsa_keys.h"
#include "pkitoolkit/src/crypto/key_file.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/pkcs/pkcs11/attributes.h"
#include "pkitoolkit/src/pkcs/pkcs11/codes.h"
#include "pkitoolkit/src/pkcs/pkcs11/cryptoki_util.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "platform/code_page.h"

using namespace pkitoolkit::pkcs11;
using QMPKI::DeviceErrorException;
using QMPKI::PKIException;

namespace {

// CKM_DES3_CBC takes only whole blocks of this many bytes and adds no padding itself, so padded()
// fills the input up to a multiple of it.
constexpr size_t kDes3Block = 8;

// PKCS #5 padding: 1 to 8 bytes, each the pad length.
ByteArray padded(const ByteArray& data) {
    // A length of 20 gives a pad of 8 - 4 = 4, so four bytes of value 4 and 24 in total. A length
    // of 16 still gets a full block of eights, also 24 in total, and empty input becomes 8 bytes.
    ByteArray out(data);
    const auto pad = static_cast<unsigned char>(kDes3Block - data.length() % kDes3Block);
    for (unsigned char i = 0; i < pad; ++i) {
        out.append(&pad, 1);
    }
    return out;
}

}  // namespace

// Uses C_Encrypt and not C_WrapKey because the key is still bytes in memory, not an object on the
// token. Driver errors are returned, not thrown, so that importPriKey() can destroy the temporary
// key first. `*wrapped` is written only on success.
CK_RV CryptokiUtil::wrapUnder_(Handle temporaryKey, const ByteArray& plain,
                               ByteArray* wrapped) const {
    // unwrapUnder_() takes its IV from the same call. CBC decryption under a different one would
    // garble the first 8 bytes, where the encoded key begins.
    std::array<CK_BYTE, 8> iv = fixedIv();
    CK_MECHANISM mechanism{CKM_DES3_CBC, iv.data(), iv.size()};
    ByteArray input = padded(plain);
    CK_RV result = functions().C_EncryptInit(session_, &mechanism, temporaryKey);
    // One spare block on top of the padded input: 24 bytes in give room for 32. `length` goes in
    // as that room and comes back as the number of bytes written.
    std::vector<CK_BYTE> output(input.length() + kDes3Block);
    CK_ULONG length = output.size();
    if (result == CKR_OK) {
        result =
            functions().C_Encrypt(session_, input.data(), input.length(), output.data(), &length);
    }
    // The padded copy holds the private key in clear, so it is overwritten whether or not the
    // encryption succeeded.
    input.fill(0);
    // A driver that reports more bytes than the buffer holds would make the view below read past
    // the end of the vector.
    if (result == CKR_OK && length > output.size()) {
        result = CKR_GENERAL_ERROR;
    }
    if (result == CKR_OK) {
        wrapped->assign(platform::ByteView(output.data(), length));
    }
    return result;
}

// The template is taken by value because C_UnwrapKey wants a non-const pointer to it. A
// CK_ATTRIBUTE only points at its value, so the values named by the caller must live until this
// returns.
CK_RV CryptokiUtil::unwrapUnder_(Handle temporaryKey, const ByteArray& wrapped,
                                 std::vector<CK_ATTRIBUTE> keyTemplate, Handle* key) const {
    std::array<CK_BYTE, 8> iv = fixedIv();
    CK_MECHANISM mechanism{CKM_DES3_CBC, iv.data(), iv.size()};
    return functions().C_UnwrapKey(session_, &mechanism, temporaryKey,
                                   const_cast<CK_BYTE*>(wrapped.data()), wrapped.length(),
                                   keyTemplate.data(), keyTemplate.size(), key);
}

// Returns 0 whenever it returns; failures leave as exceptions, and the handle of the new key is
// left in currentKey_.
int CryptokiUtil::putEcdsaPriKey(const char* label, const ByteArray& privateKeyInfo,
                                 const bool* sign) {
    const CK_OBJECT_CLASS privateClass = CKO_PRIVATE_KEY;
    const CK_OBJECT_CLASS secretClass = CKO_SECRET_KEY;
    const CK_KEY_TYPE ecdsa = CKK_ECDSA;
    const CK_KEY_TYPE des3 = CKK_DES3;
    // Only an ECDSA key with this label blocks the call. importPriKey() is stricter and refuses
    // the label for a private key of any type.
    if (exists({attribute(CKA_CLASS, privateClass), textAttribute(CKA_LABEL, label),
                attribute(CKA_KEY_TYPE, ecdsa)})) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenPrivateKeyNotStored,
                                            "개인키를 보안토큰에 넣는 데에 실패하였습니다."_ko);
    }
    // CKA_TOKEN false makes this a session object, which is not stored permanently. wrapUnder_()
    // needs CKA_ENCRYPT and unwrapUnder_() needs CKA_UNWRAP.
    std::array temporary{attribute(CKA_CLASS, secretClass), attribute(CKA_KEY_TYPE, des3),
                         flagAttribute(CKA_TOKEN, false),   flagAttribute(CKA_SENSITIVE, true),
                         flagAttribute(CKA_PRIVATE, true),  flagAttribute(CKA_ENCRYPT, true),
                         flagAttribute(CKA_DECRYPT, true),  flagAttribute(CKA_WRAP, true),
                         flagAttribute(CKA_UNWRAP, true)};
    CK_MECHANISM generation{CKM_DES3_KEY_GEN, nullptr, 0};
    Handle temporaryKey = CK_INVALID_HANDLE;
    Handle key = CK_INVALID_HANDLE;
    ByteArray wrapped;
    CK_RV result = functions().C_GenerateKey(session_, &generation, temporary.data(),
                                             temporary.size(), &temporaryKey);
    // Each step runs only if the one before it succeeded, so the first error code falls through to
    // the single check at the end.
    if (result == CKR_OK) {
        result = wrapUnder_(temporaryKey, privateKeyInfo, &wrapped);
    }
    if (result == CKR_OK) {
        // The stored key is permanent and sensitive, so its value cannot be read back in clear. A
        // null `sign` counts as false and gives a key that may not sign.
        result = unwrapUnder_(temporaryKey, wrapped,
                              {attribute(CKA_CLASS, privateClass), attribute(CKA_KEY_TYPE, ecdsa),
                               flagAttribute(CKA_TOKEN, true), flagAttribute(CKA_PRIVATE, true),
                               textAttribute(CKA_LABEL, label), flagAttribute(CKA_SENSITIVE, true),
                               flagAttribute(CKA_SIGN, sign != nullptr && *sign)},
                              &key);
    }
    if (result != CKR_OK) {
        logger().fail<DeviceErrorException>(
            pkitoolkit::kTokenPrivateKeyNotStored,
            "ECDSA 개인키를 보안토큰에 넣는 데에 실패하였습니다."_ko);
    }
    currentKey_ = key;
    return 0;
}

CryptokiUtil::Handle CryptokiUtil::importPriKey(const char* label, const ByteArray& id,
                                                const ByteArray& keyData, const char* password,
                                                const bool* keyUsage) {
    // Without a password, keyData is taken to be the decrypted key encoding already.
    ByteArray plain(keyData);
    if (password != nullptr) {
        try {
            plain = pkitoolkit::openKeyFile(keyData, password);
        } catch (const PKIException&) {
            logger().fail<DeviceErrorException>(pkitoolkit::kTokenImportFailed,
                                                "개인키 복호화에 실패하였습니다."_ko);
        }
    }
    const CK_OBJECT_CLASS privateClass = CKO_PRIVATE_KEY;
    // Tested before the key is parsed or anything is created on the token, so a refused label
    // leaves nothing behind.
    if (exists({attribute(CKA_CLASS, privateClass), textAttribute(CKA_LABEL, label)})) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenImportFailed,
                                            "이미 동일한 Label의 개인키가 존재합니다."_ko);
    }
    // The type is found by trial: RSA first, then ECDSA if that throws. It stays CKK_RSA unless
    // both ECDSA calls succeed, and input that fits neither is refused before the token is
    // changed.
    CK_KEY_TYPE keyType = CKK_RSA;
    ByteArray random;
    try {
        RSAPrivateKey rsa;
        rsa.decode(plain);
        rsa.getRandom(&random);
    } catch (const PKIException&) {
        try {
            ECDSAPrivateKey ec;
            ec.decode(plain);
            ec.getRandom(&random);
            keyType = CKK_ECDSA;
        } catch (const PKIException&) {
            logger().fail<QMPKI::InvalidParameterException>(pkitoolkit::kInvalidArgument,
                                                            "지원 불가능한 개인키입니다."_ko);
        }
    }
    const CK_OBJECT_CLASS secretClass = CKO_SECRET_KEY;
    const CK_KEY_TYPE des3 = CKK_DES3;
    // With CKA_PRIVATE false this is a public session object, which PKCS #11 lets a session create
    // without a user login. putEcdsaPriKey() asks for a private one.
    std::array temporary{attribute(CKA_CLASS, secretClass), attribute(CKA_KEY_TYPE, des3),
                         flagAttribute(CKA_TOKEN, false),   flagAttribute(CKA_SENSITIVE, true),
                         flagAttribute(CKA_PRIVATE, false), flagAttribute(CKA_ENCRYPT, true),
                         flagAttribute(CKA_DECRYPT, true),  flagAttribute(CKA_WRAP, true),
                         flagAttribute(CKA_DERIVE, true),   flagAttribute(CKA_UNWRAP, true)};
    const Handle temporaryKey =
        genSymmetricKey("TempImport", CKK_DES3, temporary.data(), temporary.size());
    ByteArray wrapped;
    CK_RV result = wrapUnder_(temporaryKey, plain, &wrapped);
    // Cleared before the result is looked at, so the failing path, which throws, is covered as
    // well.
    plain.fill(0);
    if (result != CKR_OK) {
        destroyQuietly([&] { return temporaryKey; });
        failCall(pkitoolkit::kTokenImportFailed,
                 "개인키를 넣기 위해 개인키 파일을 암호화하는 데에 실패하였습니다. %s(%d)"_ko,
                 result);
    }
    // A null keyUsage turns every usage off. Otherwise it is indexed by the flag constants and
    // must be long enough for the three used here.
    const auto usage = [&](int flag) { return keyUsage != nullptr && keyUsage[flag]; };
    // Either encipherment lets the key take part in key management.
    const bool enciphers = usage(kKeyEncipherment) || usage(kDataEncipherment);
    Handle key = CK_INVALID_HANDLE;
    // With only kKeyEncipherment set, the key gets CKA_SIGN false and both CKA_UNWRAP and
    // CKA_DECRYPT true. CKA_ID carries the same id that is handed to putRandomValue() below.
    result = unwrapUnder_(
        temporaryKey, wrapped,
        {attribute(CKA_CLASS, privateClass), attribute(CKA_KEY_TYPE, keyType),
         flagAttribute(CKA_TOKEN, true), flagAttribute(CKA_PRIVATE, true),
         textAttribute(CKA_LABEL, label), flagAttribute(CKA_SENSITIVE, true),
         flagAttribute(CKA_SIGN, usage(kDigitalSignature)), flagAttribute(CKA_UNWRAP, enciphers),
         flagAttribute(CKA_DECRYPT, enciphers), attribute(CKA_ID, id)},
        &key);
    // The temporary key has served its purpose either way, and failCall() throws, so it must go
    // before the check.
    destroyQuietly([&] { return temporaryKey; });
    if (result != CKR_OK) {
        failCall(pkitoolkit::kTokenImportFailed, "개인키를 넣는 데에 실패하였습니다. %s(%d)"_ko,
                 result);
    }
    // Stored last, so a failed import leaves no random value without its key.
    putRandomValue(random, id);
    return key;
}
