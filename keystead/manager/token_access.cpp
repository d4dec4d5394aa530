#include "keystead/manager/token_access.h"

#include <array>

#include "keystead/cltk/media/media.h"
#include "keystead/cltk/pkcs11.h"
#include "keystead/storage/pkcs11_driver_list.h"
#include "keystead/storage/pkcs11_util.h"
#include "keystead/storage/storage_codes.h"
#include "keystead/support/text_helpers.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"

namespace keystead {
namespace {

constexpr uint32_t kLeastPublicMemory = 4000;
constexpr uint32_t kLeastPrivateMemory = 2000;

// Also ends the context's session. None when the driver gives no list.
std::optional<std::vector<uint32_t>> listSlots(const ToolkitContext& context) {
    std::array<uint32_t, kMaxTokenSlots> slots{};
    int count = 0;
    if (CLTK_PKCS11_GetSlotList(context, slots.data(), &count) != cltk::kOk) {
        return std::nullopt;
    }
    return std::vector(slots.begin(), slots.begin() + count);
}

}  // namespace

std::optional<std::string> listedDriver(std::string_view name) {
    CPKCS11DriverList drivers;
    drivers.Load(/*silent=*/true);
    for (const CPKCS11DriverInfo& driver : drivers) {
        if (const std::string& listed = driver.GetValue(CPKCS11DriverInfo::kName);
            platform::equalsIgnoringCase(listed, name)) {
            return listed;
        }
    }
    return std::nullopt;
}

int openTokenService(CPKCS11Util& service, const std::string& driver) {
    const int result = service.LoadDriver(driver);
    return result != cltk::kOk ? result : service.OpenSession(nullptr, GetHSMDriverType(driver));
}

ErrorInfo errorOf(const CPKCS11Util& service) {
    ErrorInfo error = service.GetErrorInfo();
    // The plain token operations keep their code as the main one.
    if (error.detail == 0) {
        error.setDetail(error.code);
    }
    return error;
}

bool checkTokenMemory(const TokenInfo& token) {
    if (token.freePublicMemory >= kLeastPublicMemory &&
        token.freePrivateMemory >= kLeastPrivateMemory) {
        return true;
    }
    userInterface().warn(
        "오류"_ko,
        "보안토큰 내 메모리가 부족합니다.\n\n불필요한 인증서는 삭제하여 주시기 바랍니다"_ko);
    return false;
}

bool existConnectedHSM() {
    CPKCS11DriverList drivers;
    drivers.Load(/*silent=*/true);
    return std::ranges::any_of(drivers, [](const CPKCS11DriverInfo& driver) {
        CPKCS11Util service;
        return openTokenService(service, driver.GetValue(CPKCS11DriverInfo::kName)) == cltk::kOk;
    });
}

int readTokenEntries(CPKCS11Util& service, std::vector<TokenEntry>& entries) {
    int count = 0;
    int result = service.GetCertCnt(&count);
    for (int index = 0; result == cltk::kOk && index < count; ++index) {
        TokenEntry& entry = entries.emplace_back();
        int kind = 0;
        result = service.GetCertInfo(index, &kind, &entry.subjectDn, &entry.keyId);
        if (result == cltk::kOk) {
            result = service.ReadCert(entry.keyId, &entry.certificate);
        }
    }
    return result;
}

TokenSession::~TokenSession() {
    CLTK_MEDIA_Unload(context_);
}

int TokenSession::findToken(ByteView keyId) {
    const auto slots = listSlots(context_);
    if (!slots) {
        return storage::kNoSlotList;
    }
    std::vector<std::pair<uint32_t, TokenInfo>> tokens;
    for (const uint32_t slot : *slots) {
        TokenInfo token{};
        if (CLTK_PKCS11_GetTokenInfo(context_, slot, &token) == cltk::kOk && token.initialised) {
            tokens.emplace_back(slot, token);
        }
    }
    if (tokens.empty()) {
        return storage::kSessionNotOpened;
    }
    const auto holder = std::ranges::find_if(tokens, [&](const auto& candidate) {
        return tokens.size() == 1 || holdsKey(candidate.first, keyId);
    });
    std::tie(slot_, token_) = holder != tokens.end() ? *holder : tokens.front();
    return storage::kSuccess;
}

int TokenSession::close() const {
    return CLTK_PKCS11_CloseSession(context_);
}

int TokenSession::openSlot(uint32_t slot, const ByteString& pin) const {
    return CLTK_PKCS11_OpenSessionWithSlotID(context_, slot, pin.c_str(),
                                             GetHSMDriverType(driver_));
}

bool TokenSession::holdsKey(uint32_t slot, ByteView keyId) const {
    cltk::Output certificate;
    const bool found =
        openSlot(slot, {}) == cltk::kOk &&
        CLTK_PKCS11_ReadCert(context_, cltk::Input(keyId), &certificate) == cltk::kOk;
    listSlots(context_);
    return found && !certificate.view().empty();
}

}  // namespace keystead
