// The token operations behind both the CLTK_PKCS11_ functions and CPKCS11Util: the checks of the
// caller's arguments, the work, and the filling of the outputs. `token` is the caller's wrapper, or
// null when it has none. Failures are ApiErrors, and leave the outputs as they were.
#pragma once

#include <memory>

#include "keystead/cltk/binstr.h"
#include "keystead/cltk/pkcs11.h"
#include "keystead/cltk/pkcs11/cryptoki.h"
#include "keystead/kit/cms_parts.h"

namespace keystead::cltk::pkcs11 {

using Token = std::shared_ptr<CCryptoki>;

CCryptoki& inSession(const Token& token);
CCryptoki& loggedIn(const Token& token);

// On the first slot.
void initToken(const Token& token, const char* soPin, const char* userPin);
void initToken(const Token& token, uint32_t slot, const char* soPin, const char* userPin,
               const char* label);
void getSlotList(CCryptoki& token, uint32_t* slots, int* count);
void getTokenInfo(const Token& token, uint32_t slot, TokenInfo* info);
TokenInfo getTokenInfo(const Token& token, uint32_t slot);

// A driver kind of 0 leaves the wrapper's; without a PIN nobody is logged in.
void openSession(const Token& token, uint32_t slot, const char* pin, int driverKind);
void openSession(const Token& token, uint32_t slot, std::string_view pin, int driverKind);
void openFirstSlot(CCryptoki& token, const char* pin, int driverKind = 0);
void openFirstSlot(CCryptoki& token, std::string_view pin, int driverKind = 0);
void requireDriverKind(int driverKind);
void loginIfGiven(CCryptoki& token, const char* pin);
void loginIfGiven(CCryptoki& token, std::string_view pin);
void login(const Token& token, const char* pin);
void logOut(const Token& token);
// On success the wrapper is gone.
void closeSession(Token& token);
void changePin(const Token& token, const char* oldPin, const char* newPin);

void getCertCount(const Token& token, int* count);
void getCertInfo(const Token& token, int index, int* kind, CLTK_BINSTR* dn, CLTK_BINSTR* keyId);
TokenCertEntry certEntry(const Token& token, int index);
void readCert(const Token& token, const CLTK_BINSTR* keyId, CLTK_BINSTR* certificate);
ByteString readCert(const Token& token, ByteView keyId);
void readRandom(const Token& token, const CLTK_BINSTR* keyId, CLTK_BINSTR* random);
ByteString readRandom(const Token& token, ByteView keyId);
void writePair(const Token& token, const CLTK_BINSTR* certificate, const CLTK_BINSTR* key);
void writePair(const Token& token, ByteView certificate, ByteView key);
void deletePair(const Token& token, const CLTK_BINSTR* keyId);
void deletePair(const Token& token, ByteView keyId);
void generatePair(const Token& token, int algorithm, int kind, CLTK_BINSTR* keyId);

void sign(const Token& token, const CLTK_BINSTR* keyId, const CLTK_BINSTR* data,
          CLTK_BINSTR* signature);
void verify(const Token& token, const CLTK_BINSTR* keyId, const CLTK_BINSTR* data,
            const CLTK_BINSTR* signature);
void encrypt(const Token& token, const CLTK_BINSTR* keyId, const CLTK_BINSTR* plainText,
             CLTK_BINSTR* cipherText);
void decrypt(const Token& token, const CLTK_BINSTR* keyId, const CLTK_BINSTR* cipherText,
             CLTK_BINSTR* plainText);

void signData(const Token& token, const CLTK_BINSTR* keyId, const CLTK_BINSTR* data,
              kit::Framing framing, CLTK_BINSTR* signedData);
void decryptData(const Token& token, const CLTK_BINSTR* keyId, const CLTK_BINSTR* envelopedData,
                 CLTK_BINSTR* plainText);
// These two use and set the context's session key.
void signAndEnvelope(CLTK_API_CTX& ctx, const CLTK_BINSTR* keyId, const CLTK_BINSTR* recipient,
                     const CLTK_BINSTR* data, CLTK_BINSTR* message);
void verifyAndDecrypt(CLTK_API_CTX& ctx, const CLTK_BINSTR* keyId, const CLTK_BINSTR* message,
                      CLTK_BINSTR* plainText, CLTK_BINSTR* signerCertificate);

// Checks the files in the comma-separated `paths` against the signed list of their digests.
void verifyDriverFiles(const char* paths, const CLTK_BINSTR* signerCertificate,
                       const CLTK_BINSTR* signedList);
void verifyDriverFiles(std::string_view paths, ByteView signerCertificate, ByteView signedList);

// The argument checks of these operations.
ByteView requireKeyId(const CLTK_BINSTR* keyId);
void requirePointer(const void* pointer, const char* name);

}  // namespace keystead::cltk::pkcs11
