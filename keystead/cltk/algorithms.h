// The numbers by which callers of the API name algorithms, and the context's session key. The
// functions fail by throwing ApiError.
#pragma once

#include "keystead/cltk/context.h"
#include "keystead/kit/cipher.h"
#include "keystead/kit/digest.h"

namespace keystead::cltk {

enum CipherNumber : int { kDes = 16, kTripleDes = 32, kSeed = 48, kAria = 64, kRc4 = 128 };
enum DigestNumber : int { kSha1 = 1, kMd5 = 2, kHas160 = 3, kSha256 = 4 };
enum MacNumber : int { kHmacSha1 = 1, kHmacMd5 = 2, kDesMac = 3 };
enum KeyPairNumber : int { kRsa1024 = 16, kKcdsa1024 = 32, kUnofferedKeyPair = 48 };

struct CipherInfo {
    CipherNumber number;
    kit::Cipher cipher;
    const char* name;
};

const CipherInfo& cipherByNumber(int number);
const CipherInfo& cipherInfoOf(kit::Cipher cipher);
kit::Digest digestByNumber(int number);

// Also starts a new chain for the chained mode.
void setSessionKeyAndIV(CLTK_API_CTX& ctx, const kit::CipherKey& key);
// Fails with kErrNoSessionKey.
kit::CipherKey sessionKey(const CLTK_API_CTX& ctx);

// Throws kit::Error when the context asks for RSAES-OAEP, which the kit does not offer.
void refuseOaep(const CLTK_API_CTX& ctx);

}  // namespace keystead::cltk
