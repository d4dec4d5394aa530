#include "keystead/cltk/algorithms.h"

#include "keystead/cltk/api_call.h"

namespace keystead::cltk {
namespace {

constexpr CipherInfo kCiphers[] = {
    {kDes, kit::Cipher::Des, "DES"},    {kTripleDes, kit::Cipher::TripleDes, "3DES"},
    {kSeed, kit::Cipher::Seed, "SEED"}, {kAria, kit::Cipher::Aria, "ARIA"},
    {kRc4, kit::Cipher::Rc4, "RC4"},
};

const CipherInfo& found(const CipherInfo* row) {
    ensure(row != std::end(kCiphers), kErrUnsupportedCipher);
    return *row;
}

}  // namespace

const CipherInfo& cipherByNumber(int number) {
    return found(std::ranges::find(kCiphers, number, &CipherInfo::number));
}

const CipherInfo& cipherInfoOf(kit::Cipher cipher) {
    return found(std::ranges::find(kCiphers, cipher, &CipherInfo::cipher));
}

kit::Digest digestByNumber(int number) {
    switch (number) {
        case kSha1:
            return kit::Digest::Sha1;
        case kMd5:
            return kit::Digest::Md5;
        case kHas160:
            return kit::Digest::Has160;
        case kSha256:
            return kit::Digest::Sha256;
        default:
            throw ApiError(kErrUnsupportedDigest);
    }
}

void setSessionKeyAndIV(CLTK_API_CTX& ctx, const kit::CipherKey& key) {
    ctx.nSymAlg = static_cast<int>(key.cipher);
    ctx.nSymMode = kit::kCbcMode;
    ctx.pSessionKey = key.key;
    ctx.pSessionIv = key.cipher == kit::Cipher::Rc4 ? ByteString() : key.iv;
    ctx.pChangedKey.reset();
    ctx.pChangedIv = ctx.pSessionIv;
}

kit::CipherKey sessionKey(const CLTK_API_CTX& ctx) {
    if (ctx.nSymAlg == 0 || ctx.nSymMode == 0 || !ctx.pSessionKey || !ctx.pSessionIv) {
        throw ApiError(kErrNoSessionKey);
    }
    return {static_cast<kit::Cipher>(ctx.nSymAlg), *ctx.pSessionKey, *ctx.pSessionIv};
}

void refuseOaep(const CLTK_API_CTX& ctx) {
    kit::require((ctx.nOptions & kRsaOaep) == 0, "RSAES-OAEP is not supported");
}

}  // namespace keystead::cltk
