// The part of crypt.h that needs no key pair.
#include "keystead/cltk/api_call.h"
#include "keystead/cltk/crypt.h"

using namespace keystead;
using namespace keystead::cltk;

namespace {

[[noreturn]] void refuseOption() {
    throw ApiError(kErrBadArgument, "지원되지 않는 옵션입니다."_ko);
}

// Changes one bit and keeps the others: with options 0x05, switching 0x04 off gives 0x01. The
// arithmetic is done in int, hence the cast back to the field's width.
void setOption(CLTK_API_CTX& ctx, uint8_t bit, bool on) {
    ctx.nOptions = static_cast<uint8_t>(on ? ctx.nOptions | bit : ctx.nOptions & ~bit);
}

// With neither bit set the padding is PKCS5, which is also what a new context has.
// CLTK_CRYPT_SetPaddingType leaves at most one of the two bits set; if both were, CountLessOne
// would win.
kit::Padding paddingOf(const CLTK_API_CTX& ctx) {
    if ((ctx.nOptions & kPadCountLessOne) != 0) {
        return kit::Padding::CountLessOne;
    }
    return (ctx.nOptions & kPadNone) != 0 ? kit::Padding::None : kit::Padding::Pkcs5;
}

ByteString requireKey(const CLTK_BINSTR* key) {
    return ByteString(requireInput(key, "대칭키 암복호화에 사용될 key(pKey)를 지정하세요."_ko));
}

ByteString requireIv(const CLTK_BINSTR* iv) {
    return ByteString(requireInput(iv, "대칭키 암복호화에 사용될 IV(pIV)를 지정하세요."_ko));
}

// The length must match exactly; longer input is not cut. `code` tells a wrong key from a wrong
// IV, and the text names the cipher and the size it needs.
void requireLength(ByteView bytes, size_t length, int code, const char* cipher, const char* what) {
    if (bytes.size() != length) {
        throw ApiError(code, platform::printfFormat("%s 알고리즘은 %zu바이트의 %s가 필요합니다."_ko,
                                                    cipher, length, what));
    }
}

// Where the next chained call starts: from the saved state once both of its halves exist, before
// that from the session key. Encryption and decryption share this one state.
kit::CipherKey chainState(const CLTK_API_CTX& ctx) {
    if (ctx.pChangedKey && ctx.pChangedIv) {
        return {static_cast<kit::Cipher>(ctx.nSymAlg), *ctx.pChangedKey, *ctx.pChangedIv};
    }
    return sessionKey(ctx);
}

// What differs between encrypting and decrypting, so that runCipher serves both. The chained
// function takes the key by plain reference because it moves the key state on; the plain one
// cannot change it.
struct Direction {
    ByteString (*plain)(const kit::CipherKey&, ByteView, kit::Padding);
    ByteString (*chained)(kit::CipherKey&, ByteView, kit::Padding);
    CLTK_ERRCODE failure;
    const char* outputName;
};

constexpr Direction kEncryption{kit::encrypt, kit::encryptChained, kErrEncryptionFailed,
                                "cipherText"};
constexpr Direction kDecryption{kit::decrypt, kit::decryptChained, kErrDecryptionFailed,
                                "plainText"};

// Runs one call in the mode that the context's options select. Plain calls each start afresh from
// the session key and save nothing; chained calls load the state, advance it and store it for the
// next.
void runCipher(CLTK_API_CTX& ctx, const Direction& direction, ByteView data, CLTK_BINSTR* output) {
    const bool chained = (ctx.nOptions & kChainedMode) != 0;
    // A copy: the context's own state stays as it was while the cipher works on this one.
    kit::CipherKey key = chained ? chainState(ctx) : sessionKey(ctx);
    const ByteString result = kitStep(direction.failure, [&] {
        return chained ? direction.chained(key, data, paddingOf(ctx))
                       : direction.plain(key, data, paddingOf(ctx));
    });
    setOutput(output, result, direction.outputName);
    // Saved only after the cipher and the output have succeeded, so a failed chained call leaves
    // the chain where it was and can be repeated.
    if (chained) {
        ctx.pChangedKey = key.key;
        ctx.pChangedIv = key.iv;
    }
}

ByteView requireMacKey(const CLTK_BINSTR* key) {
    return requireInput(key, "비밀번호를 지정해 주세요"_ko);
}

// Wraps a password as the key argument of the MAC functions. Null becomes an empty text, so that
// both meet the same check in requireMacKey.
Input passwordInput(const char* password) {
    return Input(platform::asBytes(password ? password : ""));
}

// The key is used as given. A password therefore yields the same MAC as a binary key of the same
// bytes.
ByteString computeMac(int number, ByteView key, ByteView data) {
    switch (number) {
        case kHmacSha1:
            return kit::hmac(kit::Digest::Sha1, key, data);
        case kHmacMd5:
            return kit::hmac(kit::Digest::Md5, key, data);
        case kDesMac:
            return kit::desMac(key, data);
        default:
            throw ApiError(kErrUnsupportedMac);
    }
}

}  // namespace

int CLTK_CRYPT_SetRSAVersion(CLTK_API_CTX* ctx, int nVersion) {
    return apiCall(ctx, __func__, [&] {
        if (nVersion != kRsaVersion1 && nVersion != kRsaVersion2) {
            refuseOption();
        }
        // Version 2 is accepted here and only recorded; the refusal comes from refuseOaep when a
        // key is used. Version 1 clears the bit again.
        setOption(*ctx, kRsaOaep, nVersion == kRsaVersion2);
    });
}

int CLTK_CRYPT_SetPaddingType(CLTK_API_CTX* ctx, int nKind) {
    return apiCall(ctx, __func__, [&] {
        // Both bits are written whatever the number, so that choosing one padding cancels the
        // other: from options 0x05, kPaddingNone first gives 0x01 and then 0x09. An unknown number
        // clears both before it is refused, which leaves PKCS5 in force.
        setOption(*ctx, kPadCountLessOne, nKind == kPaddingCountLessOne);
        setOption(*ctx, kPadNone, nKind == kPaddingNone);
        if (nKind < kPaddingPkcs5 || nKind > kPaddingNone) {
            refuseOption();
        }
    });
}

int CLTK_CRYPT_UseChangedKeyAndIV(CLTK_API_CTX* ctx) {
    // Changes only the mode. The state to continue from is chosen by chainState at the next
    // encryption or decryption.
    return apiCall(ctx, __func__, [&] { setOption(*ctx, kChainedMode, true); });
}

int CLTK_CRYPT_GenKeyAndIV(CLTK_API_CTX* ctx, int nSymAlg) {
    return apiCall(ctx, __func__, [&] {
        // Looked up outside the step, so that kErrRandomFailed stands only for the generator.
        const kit::Cipher cipher = cipherByNumber(nSymAlg).cipher;
        setSessionKeyAndIV(*ctx, kitStep(kErrRandomFailed, [&] { return kit::randomKey(cipher); }));
    });
}

int CLTK_CRYPT_SetKeyAndIV(CLTK_API_CTX* ctx, int nSymAlg, const CLTK_BINSTR* pKey,
                           const CLTK_BINSTR* pIV) {
    return apiCall(ctx, __func__, [&] {
        const ByteString key = requireKey(pKey);
        // RC4 is a stream cipher without an IV, so whatever pIV holds is ignored and an empty one
        // is stored.
        const ByteString iv = nSymAlg == kRc4 ? ByteString() : requireIv(pIV);
        // The lengths can be checked only once the cipher is known, so a missing key or IV is
        // reported ahead of an unknown cipher number.
        const CipherInfo& info = cipherByNumber(nSymAlg);
        requireLength(key, kit::keySize(info.cipher), kErrWrongKeyLength, info.name, "Key");
        requireLength(iv, kit::ivSize(info.cipher), kErrWrongIvLength, info.name, "IV");
        setSessionKeyAndIV(*ctx, {info.cipher, key, iv});
    });
}

int CLTK_CRYPT_GetKeyAndIV(CLTK_API_CTX* ctx, int* pSymAlg, CLTK_BINSTR* pKey, CLTK_BINSTR* pIV) {
    return apiCall(ctx, __func__, [&] {
        requireOutput(pSymAlg, "pSymAlg");
        requireOutput(pKey, "pKey");
        requireOutput(pIV, "pIV");
        // The session key, not the state of a chain. The context holds the kit's cipher value,
        // which cipherInfoOf turns back into the caller's number.
        const kit::CipherKey key = sessionKey(*ctx);
        *pSymAlg = cipherInfoOf(key.cipher).number;
        setOutput(pKey, key.key, "key");
        setOutput(pIV, key.iv, "iv");
    });
}

int CLTK_CRYPT_SetChangedKeyAndIV(CLTK_API_CTX* ctx, int nSymAlg, const CLTK_BINSTR* pKey,
                                  const CLTK_BINSTR* pIV) {
    return apiCall(ctx, __func__, [&] {
        const ByteString key = requireKey(pKey);
        const ByteString iv = requireIv(pIV);
        // Stored as the kit's value, since chainState casts it back to kit::Cipher. Everything
        // that can refuse the input has run before this assignment, so a refused call changes
        // neither cipher nor chain. The state is used only in chained mode, which this call does
        // not switch on.
        ctx->nSymAlg = static_cast<int>(cipherByNumber(nSymAlg).cipher);
        ctx->nSymMode = kit::kCbcMode;
        ctx->pChangedKey = key;
        ctx->pChangedIv = iv;
    });
}

int CLTK_CRYPT_GetChangedKeyAndIV(CLTK_API_CTX* ctx, CLTK_BINSTR* pKey, CLTK_BINSTR* pIV) {
    return apiCall(ctx, __func__, [&] {
        requireOutput(pKey, "pKey");
        requireOutput(pIV, "pIV");
        // Without this check chainState would fall back on the session key and pass it off as the
        // state of a chain.
        ensure(ctx->pChangedKey && ctx->pChangedIv, kErrNoSessionKey);
        const kit::CipherKey state = chainState(*ctx);
        setOutput(pKey, state.key, "ChangedKey");
        setOutput(pIV, state.iv, "ChangedIv");
    });
}

int CLTK_CRYPT_Encrypt(CLTK_API_CTX* ctx, const CLTK_BINSTR* pData, CLTK_BINSTR* pCipherText) {
    return apiCall(ctx, __func__, [&] {
        requireOutput(pCipherText, "pCipherText");
        // No session key is demanded here: in chained mode a state given by
        // CLTK_CRYPT_SetChangedKeyAndIV is enough.
        runCipher(*ctx, kEncryption, viewOf(pData), pCipherText);
    });
}

int CLTK_CRYPT_Decrypt(CLTK_API_CTX* ctx, const CLTK_BINSTR* pData, CLTK_BINSTR* pPlainText) {
    return apiCall(ctx, __func__, [&] {
        requireOutput(pPlainText, "pPlainText");
        ensure(ctx->pSessionKey.has_value(), kErrNoSessionKey);  // Even to continue a chain.
        runCipher(*ctx, kDecryption, viewOf(pData), pPlainText);
    });
}

int CLTK_CRYPT_GenRandom(CLTK_API_CTX* ctx, int nLength, CLTK_BINSTR* pRandom) {
    return apiCall(ctx, __func__, [&] {
        requireOutput(pRandom, "pRandom");
        // A negative length counts as 0. Cast directly, -1 would become the largest size_t.
        const auto count = static_cast<size_t>(std::max(nLength, 0));
        setOutput(pRandom, kitStep(kErrRandomFailed, [&] { return kit::randomBytes(count); }),
                  "pRandom");
    });
}

// Has no context to record an error in, so failures leave as exceptions; CLTK_CRYPT_Hash calls it
// inside apiCall, which turns them into a result code.
ByteString keystead::cltk::digestOf(int hashNumber, ByteView data) {
    return kitStep(kErrDigestFailed, [&] { return kit::digest(digestByNumber(hashNumber), data); });
}

int CLTK_CRYPT_Hash(CLTK_API_CTX* ctx, int nHashAlg, const CLTK_BINSTR* pData,
                    CLTK_BINSTR* pDigest) {
    return apiCall(ctx, __func__, [&] {
        requireOutput(pDigest, "pDigest");
        setOutput(pDigest, digestOf(nHashAlg, viewOf(pData)), "digest");
    });
}

int CLTK_CRYPT_GenMAC(CLTK_API_CTX* ctx, int nMacAlg, const CLTK_BINSTR* pKey,
                      const CLTK_BINSTR* pData, CLTK_BINSTR* pMAC) {
    return apiCall(ctx, __func__, [&] {
        const ByteView key = requireMacKey(pKey);
        requireOutput(pMAC, "pMAC");
        const ByteString mac =
            kitStep(kErrMacFailed, [&] { return computeMac(nMacAlg, key, viewOf(pData)); });
        setOutput(pMAC, mac, "mac");
    });
}

int CLTK_CRYPT_GenMAC_Passwd(CLTK_API_CTX* ctx, int nMacAlg, const char* pszPasswd,
                             const CLTK_BINSTR* pData, CLTK_BINSTR* pMAC) {
    // The temporary Input lives until the call returns. Errors are recorded under the name
    // CLTK_CRYPT_GenMAC, since the apiCall is made there.
    return CLTK_CRYPT_GenMAC(ctx, nMacAlg, passwordInput(pszPasswd), pData, pMAC);
}

int CLTK_CRYPT_VerifyMAC(CLTK_API_CTX* ctx, int nMacAlg, const CLTK_BINSTR* pKey,
                         const CLTK_BINSTR* pData, const CLTK_BINSTR* pMAC) {
    return apiCall(ctx, __func__, [&] {
        const ByteView key = requireMacKey(pKey);
        const ByteView mac = requireInput(pMAC, "MAC 값을 지정해 주세요."_ko);
        // Computes the MAC again and compares. The comparison takes the same time wherever the
        // bytes differ, so timing does not tell how much of a guess was right. A mismatch, like a
        // failure of the kit to compute the MAC, is reported under kErrWrongMac.
        kitStep(kErrWrongMac, [&] {
            const ByteString expected = computeMac(nMacAlg, key, viewOf(pData));
            kit::require(platform::equalInConstantTime(mac, expected), "wrong MAC");
        });
    });
}

int CLTK_CRYPT_VerifyMAC_Passwd(CLTK_API_CTX* ctx, int nMacAlg, const char* pszPasswd,
                                const CLTK_BINSTR* pData, const CLTK_BINSTR* pMAC) {
    return CLTK_CRYPT_VerifyMAC(ctx, nMacAlg, passwordInput(pszPasswd), pData, pMAC);
}
