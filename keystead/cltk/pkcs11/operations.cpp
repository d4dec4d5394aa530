#include "keystead/cltk/pkcs11/operations.h"

#include <algorithm>

#include "keystead/cltk/algorithms.h"
#include "keystead/cltk/api_call.h"

namespace keystead::cltk::pkcs11 {
namespace {

constexpr int kGeneratedKeyBits = 1024;

// The functions that take a slot have a code of their own for a missing wrapper.
CCryptoki& listed(const Token& token) {
    ensure(token != nullptr, kErrNoSession);
    return *token;
}

void requirePins(const char* soPin, const char* userPin) {
    requireText(soPin, "Input Security Officer's PIN(pszSoPIN).");
    requireText(userPin, "Input user's PIN(pszUserPIN).");
}

void open(CCryptoki& token, uint32_t slot, std::string_view pin, int driverKind) {
    if (driverKind != 0) {
        token.SetDriverType(driverKind);
    }
    token.OpenSession(slot);
    loginIfGiven(token, pin);
}

}  // namespace

ByteView requireKeyId(const CLTK_BINSTR* keyId) {
    return requireInput(keyId, "Input certificate ID (pKeyID).");
}

void requirePointer(const void* pointer, const char* name) {
    if (!pointer) {
        throw ApiError(kErrBadArgument, platform::printfFormat("pointer of %s is NULL.", name));
    }
}

CCryptoki& inSession(const Token& token) {
    ensure(token != nullptr, kErrSessionClosed);
    return *token;
}

CCryptoki& loggedIn(const Token& token) {
    ensure(inSession(token).IsLoggedIn(), kErrNotLoggedIn);
    return *token;
}

void initToken(const Token& token, const char* soPin, const char* userPin) {
    requirePins(soPin, userPin);
    CCryptoki& driver = listed(token);
    driver.InitToken(driver.GetSlotList().front(), soPin, userPin);
}

void initToken(const Token& token, uint32_t slot, const char* soPin, const char* userPin,
               const char* label) {
    requirePins(soPin, userPin);
    listed(token).InitToken(slot, soPin, userPin, label ? label : "");
}

void getSlotList(CCryptoki& token, uint32_t* slots, int* count) {
    requirePointer(slots, "pSlotList");
    requirePointer(count, "pCount");
    std::fill_n(slots, kMaxTokenSlots, 0);
    const auto found = token.GetSlotList();
    std::ranges::copy(found, slots);
    *count = static_cast<int>(found.size());
}

void getTokenInfo(const Token& token, uint32_t slot, TokenInfo* info) {
    requirePointer(info, "pTokenInfo");
    *info = getTokenInfo(token, slot);
}

TokenInfo getTokenInfo(const Token& token, uint32_t slot) {
    return listed(token).GetTokenInfo(slot);
}

void openSession(const Token& token, uint32_t slot, std::string_view pin, int driverKind) {
    open(listed(token), slot, pin, driverKind);
}

void openSession(const Token& token, uint32_t slot, const char* pin, int driverKind) {
    openSession(token, slot, std::string_view(pin ? pin : ""), driverKind);
}

void openFirstSlot(CCryptoki& token, std::string_view pin, int driverKind) {
    open(token, token.GetSlotList().front(), pin, driverKind);
}

void openFirstSlot(CCryptoki& token, const char* pin, int driverKind) {
    openFirstSlot(token, std::string_view(pin ? pin : ""), driverKind);
}

void requireDriverKind(int driverKind) {
    if (driverKind != 1 && driverKind != CCryptoki::kFixedUsageDriver) {
        throw ApiError(kErrBadArgument, "Input TokenName (TokenName).");
    }
}

void loginIfGiven(CCryptoki& token, std::string_view pin) {
    if (!pin.empty()) {
        token.Login(pin);
    }
}

void loginIfGiven(CCryptoki& token, const char* pin) {
    loginIfGiven(token, std::string_view(pin ? pin : ""));
}

void login(const Token& token, const char* pin) {
    requireText(pin, "Input user's PIN (pszUserPIN).");
    inSession(token).Login(pin);
}

void logOut(const Token& token) {
    if (token) {
        token->Logout();
    }
}

void closeSession(Token& token) {
    if (token) {
        token->CloseSession();
        token.reset();
    }
}

void changePin(const Token& token, const char* oldPin, const char* newPin) {
    requireText(oldPin, "Input old PIN (pszOldPIN).");
    requireText(newPin, "Input new PIN (pszNewPIN).");
    loggedIn(token).SetPIN(oldPin, newPin);
}

void getCertCount(const Token& token, int* count) {
    requirePointer(count, "pCount");
    *count = inSession(token).GetCertCnt();
}

TokenCertEntry certEntry(const Token& token, int index) {
    const auto info = inSession(token).GetCertInfo(index);
    return {info.kind == CCryptoki::Kind::Km ? kTokenKmKind : kTokenSignKind,
            ByteString(platform::asBytes(info.subject)), info.keyId};
}

void getCertInfo(const Token& token, int index, int* kind, CLTK_BINSTR* dn, CLTK_BINSTR* keyId) {
    requirePointer(kind, "pKind");
    const TokenCertEntry entry = certEntry(token, index);
    *kind = entry.kind;
    setOutput(dn, entry.subjectDn.view(), "pCertDN");
    setOutput(keyId, entry.keyId.view(), "pKeyID");
}

ByteString readCert(const Token& token, ByteView keyId) {
    const ByteView id = requireInput(Input(keyId), "Input Certificate ID (pKeyID).");
    return inSession(token).ReadCert(id);
}

void readCert(const Token& token, const CLTK_BINSTR* keyId, CLTK_BINSTR* certificate) {
    const ByteView id = requireInput(keyId, "Input Certificate ID (pKeyID).");
    requirePointer(certificate, "pCert");
    setOutput(certificate, readCert(token, id).view(), "pCert");
}

ByteString readRandom(const Token& token, ByteView keyId) {
    return loggedIn(token).ReadRandomForVID(requireKeyId(Input(keyId)));
}

void readRandom(const Token& token, const CLTK_BINSTR* keyId, CLTK_BINSTR* random) {
    const ByteView id = requireKeyId(keyId);
    requirePointer(random, "pRandom");
    setOutput(random, readRandom(token, id).view(), "pRandom");
}

void writePair(const Token& token, const CLTK_BINSTR* certificate, const CLTK_BINSTR* key) {
    writePair(token, viewOf(certificate), viewOf(key));
}

void writePair(const Token& token, ByteView certificate, ByteView key) {
    const ByteView encoding = requireInput(Input(certificate), "Input certificate (pCert).");
    const ByteView keyInfo = requireInput(Input(key), "Input private key (pPriKey).");
    CCryptoki& session = loggedIn(token);
    kitStep(kErrKeyPairMismatch,
            [&] { kit::PrivateKey(keyInfo).checkPair(kit::Certificate(encoding).publicKey()); });
    session.WriteCertAndPriKey(encoding, keyInfo);
}

void deletePair(const Token& token, const CLTK_BINSTR* keyId) {
    deletePair(token, viewOf(keyId));
}

void deletePair(const Token& token, ByteView keyId) {
    const ByteView id = requireKeyId(Input(keyId));
    loggedIn(token).DeleteCertAndKey(id);
}

void generatePair(const Token& token, int algorithm, int kind, CLTK_BINSTR* keyId) {
    requirePointer(keyId, "pKeyID");
    CCryptoki& session = loggedIn(token);
    ensure(algorithm == kRsa1024, kErrUnsupportedKeyAlgorithm);
    const auto use = kind == kTokenSignKind ? CCryptoki::Kind::Sign : CCryptoki::Kind::Km;
    setOutput(keyId, session.GenKeyPair(use, kGeneratedKeyBits), "pKeyID");
}

}  // namespace keystead::cltk::pkcs11
