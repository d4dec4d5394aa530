#include <algorithm>
#include <utility>

#include "keystead/cltk/pkcs11/cryptoki.h"
#include "keystead/cltk/pkcs11/layout.h"
#include "keystead/cltk/pkcs11/object_store.h"

namespace keystead {

using namespace cltk;
using namespace cltk::pkcs11;

namespace {

constexpr std::string_view kDefaultLabel = "RuverAzarodirIzodi";
constexpr size_t kLabelSize = 32;

CK_BYTE* pinBytes(std::string_view pin) {
    return input(platform::asBytes(pin));
}

uint32_t saturated(CK_ULONG number) {
    return static_cast<uint32_t>(std::min<CK_ULONG>(number, UINT32_MAX));
}

Result openSession(const Driver& driver, uint32_t slot, CK_SESSION_HANDLE& session) {
    return driver.call(kOpenSession, slot, CKF_RW_SESSION | CKF_SERIAL_SESSION,
                       const_cast<char*>(kApplication), nullptr, &session);
}

std::vector<uint32_t> listSlots(const Driver& driver) {
    CK_ULONG count = 0;
    driver.call(kGetSlotList, CK_TRUE, nullptr, &count).check(kErrSlotList);
    if (count > kMaxTokenSlots) {
        throw ApiError(kErrSlotList,
                       platform::printfFormat("slot(%lu) is more than %d.", count, kMaxTokenSlots));
    }
    std::vector<CK_SLOT_ID> slots(count);
    if (count > 0) {
        driver.call(kGetSlotList, CK_TRUE, slots.data(), &count).check(kErrSlotList);
        slots.resize(std::min<size_t>(count, slots.size()));
    }
    if (slots.empty()) {
        throw ApiError(kErrNoCard, "Check the existance of Token.");
    }
    return {slots.begin(), slots.end()};
}

}  // namespace

CCryptoki::CCryptoki(std::shared_ptr<platform::SharedLibrary> module)
    : driver_(std::make_unique<Driver>(std::move(module))) {}

CCryptoki::~CCryptoki() {
    abandonSession(true);
}

ObjectStore CCryptoki::objects() const {
    return {*driver_, session_};
}

std::vector<uint32_t> CCryptoki::GetSlotList() {
    driver_->require(kInitialize, kGetSlotList, kFinalize);
    driver_->initialise();
    try {
        return listSlots(*driver_);
    } catch (const ApiError&) {
        abandonSession(true);
        driver_->release();
        throw;
    }
}

TokenInfo CCryptoki::GetTokenInfo(uint32_t slot) {
    CK_TOKEN_INFO token{};
    driver_->call(kGetTokenInfo, slot, &token).check(kErrTokenInfo);
    TokenInfo info{};
    std::ranges::copy(token.label, info.label);
    std::ranges::copy(token.model, info.model);
    info.totalPublicMemory = saturated(token.ulTotalPublicMemory);
    info.freePublicMemory = saturated(token.ulFreePublicMemory);
    info.totalPrivateMemory = saturated(token.ulTotalPrivateMemory);
    info.freePrivateMemory = saturated(token.ulFreePrivateMemory);
    // Drivers older than PKCS #11 v2.10 know only the second flag.
    info.initialised = (token.flags & (CKF_TOKEN_INITIALIZED | CKF_USER_PIN_INITIALIZED)) != 0;
    return info;
}

void CCryptoki::InitToken(uint32_t slot, std::string_view soPin, std::string_view userPin,
                          std::string_view label) {
    driver_->require(kInitToken, kOpenSession, kLogin, kInitPin, kLogout, kCloseSession);
    std::string field(label.empty() ? kDefaultLabel : label);
    field.resize(kLabelSize, ' ');
    driver_->call(kInitToken, slot, pinBytes(soPin), soPin.size(), input(platform::asBytes(field)))
        .check(kErrTokenInitialise);

    CK_SESSION_HANDLE session = CK_INVALID_HANDLE;
    openSession(*driver_, slot, session).check(kErrSessionOpen);
    try {
        driver_->call(kLogin, session, CKU_SO, pinBytes(soPin), soPin.size())
            .check(kErrOfficerLogin);
        driver_->call(kInitPin, session, pinBytes(userPin), userPin.size())
            .check(kErrPinInitialise);
        driver_->call(kLogout, session).check(kErrLogout);
    } catch (const ApiError&) {
        driver_->call(kCloseSession, session);
        throw;
    }
    driver_->call(kCloseSession, session).check(kErrSessionClose);
}

void CCryptoki::OpenSession(uint32_t slot) {
    driver_->require(kInitialize, kOpenSession, kFinalize);
    CK_SESSION_HANDLE opened = CK_INVALID_HANDLE;
    Result result = openSession(*driver_, slot, opened);
    if (result.value == CKR_CRYPTOKI_NOT_INITIALIZED) {
        // A handle from before the finalisation may now be the new session's.
        session_ = CK_INVALID_HANDLE;
        loggedIn_ = false;
        driver_->initialise();
        result = openSession(*driver_, slot, opened);
    }
    // A login belongs to the token, and so outlives the session when the slot stays the same.
    abandonSession(result.value != CKR_OK || slot != slot_);
    if (result.value != CKR_OK) {
        driver_->release();
    }
    result.check(kErrSessionOpen);
    driver_->use();
    session_ = opened;
    slot_ = slot;
}

void CCryptoki::Login(std::string_view pin) {
    driver_->require(kLogin, kCloseSession, kFinalize);
    driver_->call(kLogin, session_, CKU_USER, pinBytes(pin), pin.size()).check(kErrUserLogin);
    loggedIn_ = true;
}

void CCryptoki::Logout() {
    driver_->call(kLogout, session_).check(kErrLogout);
    loggedIn_ = false;
}

void CCryptoki::SetPIN(std::string_view oldPin, std::string_view newPin) {
    driver_
        ->call(kSetPin, session_, pinBytes(oldPin), oldPin.size(), pinBytes(newPin), newPin.size())
        .check(kErrPinChange);
}

void CCryptoki::CloseSession() {
    driver_->require(kCloseSession, kFinalize);
    if (loggedIn_) {
        Logout();
    }
    if (session_ != CK_INVALID_HANDLE) {
        driver_->call(kCloseSession, session_).check(kErrSessionClose);
        session_ = CK_INVALID_HANDLE;
    }
    driver_->release().check(kErrCryptokiFinalise);
}

void CCryptoki::abandonSession(bool logOut) {
    if (session_ == CK_INVALID_HANDLE) {
        return;
    }
    if (logOut && std::exchange(loggedIn_, false)) {
        ignoringFailure([&] { driver_->call(kLogout, session_); });
    }
    ignoringFailure([&] { driver_->call(kCloseSession, session_); });
    session_ = CK_INVALID_HANDLE;
}

}  // namespace keystead
