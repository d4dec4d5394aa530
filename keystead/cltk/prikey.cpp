#include "keystead/cltk/prikey.h"

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/certificate_text.h"
#include "keystead/cltk/key_steps.h"

using namespace keystead;
using namespace keystead::cltk;

namespace {

const std::string kKeyToEncrypt = "암호화할 개인키를 지정해 주세요."_ko;
const std::string kKeyToDecrypt = "복호화할 개인키를 지정해 주세요."_ko;
const std::string kNoPassword = "비밀번호를 지정해 주세요"_ko;

}  // namespace

ByteString keystead::cltk::encryptPrivateKey(int cipherNumber, std::string_view password,
                                             ByteView key) {
    requireText(password, kNoPassword);
    requireInput(key, kKeyToEncrypt);
    const kit::Cipher cipher = keyCipherByNumber(cipherNumber);
    return protectKey(decodeKey(key), password, cipher);
}

ByteString keystead::cltk::decryptPrivateKey(std::string_view password, ByteView encrypted) {
    requireText(password, kNoPassword);
    requireInput(encrypted, kKeyToDecrypt);
    return openKey(encrypted, password).key.encoding();
}

int CLTK_PRIKEY_Encrypt(CLTK_API_CTX* ctx, int nSymAlg, const char* pszPasswd,
                        const CLTK_BINSTR* pPriKey, CLTK_BINSTR* pEncPriKey) {
    return apiCall(ctx, __func__, [&] {
        const auto password = requirePassword(pszPasswd);
        const ByteView key = requireInput(pPriKey, kKeyToEncrypt);
        requireOutput(pEncPriKey, "pEncPriKey");
        setOutput(pEncPriKey, encryptPrivateKey(nSymAlg, password, key), "pEncPriKey");
    });
}

int CLTK_PRIKEY_Decrypt(CLTK_API_CTX* ctx, const char* pszPasswd, const CLTK_BINSTR* pEncPriKey,
                        CLTK_BINSTR* pPriKey) {
    return apiCall(ctx, __func__, [&] {
        const auto password = requirePassword(pszPasswd);
        const ByteView file = requireInput(pEncPriKey, kKeyToDecrypt);
        requireOutput(pPriKey, "pPriKey");
        setOutput(pPriKey, decryptPrivateKey(password, file), "pPriKey");
    });
}

int CLTK_PRIKEY_ChangePasswd(CLTK_API_CTX* ctx, const char* pszOldPasswd, const char* pszNewPasswd,
                             const CLTK_BINSTR* pEncPriKey, CLTK_BINSTR* pNewPriKey) {
    return apiCall(ctx, __func__, [&] {
        const auto oldPassword =
            requireText(pszOldPasswd, "기존 개인키 비밀번호를 지정해 주세요."_ko);
        const auto newPassword =
            requireText(pszNewPasswd, "새 개인키 비밀번호를 지정해 주세요."_ko);
        const ByteView file =
            requireInput(pEncPriKey, "비밀번호를 변경할 개인키를 지정해 주세요."_ko);
        requireOutput(pNewPriKey, "pNewPriKey");
        const kit::OpenedKeyFile opened = openKey(file, oldPassword);
        setOutput(pNewPriKey, protectKey(opened.key, newPassword, opened.protection), "priKey");
    });
}

int CLTK_PRIKEY_CheckKeyPair(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert,
                             const CLTK_BINSTR* pPriKey) {
    return apiCall(ctx, __func__, [&] {
        const ByteView certificate = requireCertificate(pCert);
        const ByteView key = requirePrivateKey(pPriKey);
        kitStep(kErrKeyPairMismatch,
                [&] { kit::PrivateKey(key).checkPair(kit::Certificate(certificate).publicKey()); });
    });
}

int CLTK_PRIKEY_GetPriKeyInfo(CLTK_API_CTX* ctx, const CLTK_BINSTR* pPriKey, char pszAlg[128],
                              char pszKeySize[20]) {
    constexpr size_t kAlgorithmField = 128;
    constexpr size_t kKeySizeField = 20;
    return apiCall(ctx, __func__, [&] {
        const ByteView encoding = requirePrivateKey(pPriKey);
        requireOutput(pszAlg, "pszAlg");
        requireOutput(pszKeySize, "pszKeySize");
        const kit::PrivateKey key = decodeKey(encoding);
        const KeySummary summary = kitStep(kErrBadCertificate, [&] { return summarise(key); });
        fillField(summary.algorithm, pszAlg, kAlgorithmField);
        fillField(summary.size, pszKeySize, kKeySizeField);
    });
}
