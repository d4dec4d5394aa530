// The context on which every CLTK_ operation works, and its life cycle. An operation returns 0 or a
// CLTK_ERRCODE, and leaves the text of a failure in the context until the next operation. A context
// serves one thread at a time. Texts are CP949.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keystead/cltk/binstr.h"
#include "keystead/cltk/result_codes.h"
#include "keystead/kit/certificate.h"

namespace platform {
class SharedLibrary;
}

namespace keystead {
class CCryptoki;
}

namespace keystead::cltk {

// Bits of `nOptions`.
inline constexpr uint8_t kStandardValidation = 0x01;
inline constexpr uint8_t kChainedMode = 0x02;
inline constexpr uint8_t kPadCountLessOne = 0x04;
inline constexpr uint8_t kPadNone = 0x08;
inline constexpr uint8_t kRsaOaep = 0x10;

struct VerifiedSigner {
    ByteString certificate;
    int64_t signingTime = 0;  // 0 when the signer named none.
};

}  // namespace keystead::cltk

struct CLTK_API_CTX {
    using ByteString = keystead::ByteString;

    std::string pszHomeDir;
    std::string pszConfFilePath;
    std::optional<std::string> pszErrMsg;
    int nErrCode = 0;
    uint8_t nOptions = keystead::cltk::kStandardValidation;
    int nSymAlg = 0;
    int nSymMode = 0;
    std::optional<keystead::kit::Certificate> pLoadedCert;
    std::shared_ptr<platform::SharedLibrary> hMediaLib;
    uint8_t nMediaOption = 0;
    std::optional<ByteString> pTrustedCerts;  // An object set.
    std::optional<ByteString> pRootCert;
    std::vector<keystead::cltk::VerifiedSigner> pSignerInfos;
    std::optional<ByteString> pSessionKey;
    std::optional<ByteString> pSessionIv;
    std::optional<ByteString> pChangedKey;
    std::optional<ByteString> pChangedIv;
    int nCmpProtocol = 1;
    int nVerifyScope = 1;
    int nRevocationMode = 7;
    int64_t nValidationTime = 0;        // 0 for the present.
    std::optional<ByteString> pCaPubs;  // A CA list.
    // Declared after hMediaLib, so that it closes before its driver's code is unloaded.
    std::shared_ptr<keystead::CCryptoki> pCryptoki;
    std::vector<ByteString> pWinsSubjectDNs;
    std::vector<ByteString> pWinsIssuerDNs;
    std::vector<ByteString> pWinsCertHashes;
    std::vector<ByteString> pWinsCertKinds;
    int nWinsCertCount = 0;
};

// `*ppCtx` must be null; CLTK_API_Final makes it null again.
int CLTK_API_Init(CLTK_API_CTX** ppCtx, const char* pszHomeDir);
int CLTK_API_Final(CLTK_API_CTX** ppCtx);
// A text that does not fit is cut. The stored error stays.
int CLTK_API_GetErrorMsg(CLTK_API_CTX* ctx, int nSize, char* pszErrMsg);
int CLTK_API_SetConfFile(CLTK_API_CTX* ctx, const char* pszConfFilePath);

// The same in C++, throwing ApiError.
namespace keystead::cltk {
// A separator at the folder's end is dropped; an empty one is kErrNoHomeFolder.
std::unique_ptr<CLTK_API_CTX> makeContext(std::string_view homeFolder);
void setConfigFile(CLTK_API_CTX& ctx, std::string_view path);
// The text that the last failure left, if it had one.
inline const std::optional<std::string>& errorMessage(const CLTK_API_CTX& ctx) {
    return ctx.pszErrMsg;
}
}  // namespace keystead::cltk
