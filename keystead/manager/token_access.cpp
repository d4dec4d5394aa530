/*
 * Finds drivers and tokens, reads the certificates on a token and deletes those that a new pair
 * replaces. The free functions work on a CPKCS11Util that the caller keeps, with openTokenService
 * first and the entry functions after it. TokenSession does its work in a borrowed toolkit context
 * instead: load, then findToken, which sets the slot that open, logIn and token use, then close.
 */
#include "keystead/manager/token_access.h"

#include "keystead/cltk/media/media.h"
#include "keystead/cltk/pkcs11.h"
#include "keystead/manager/operation.h"
#include "keystead/storage/pkcs11_driver_list.h"
#include "keystead/storage/pkcs11_util.h"
#include "keystead/storage/storage_codes.h"
#include "keystead/storage/target_checks.h"
#include "keystead/support/text_helpers.h"
#include "platform/code_page.h"

namespace keystead {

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

// A driver that does not load ends this with its own code, before any session is tried.
int openTokenService(CPKCS11Util& service, const std::string& driver) {
    const int result = service.LoadDriver(driver);
    return result != cltk::kOk ? result : service.OpenSession(nullptr, GetHSMDriverType(driver));
}

// Fills an empty detail from the main code, so a caller finds the token's code in the detail
// either way.
ErrorInfo errorOf(const CPKCS11Util& service) {
    ErrorInfo error = service.GetErrorInfo();
    // The plain token operations keep their code as the main one.
    if (error.detail == 0) {
        error.setDetail(error.code);
    }
    return error;
}

bool existConnectedHSM() {
    CPKCS11DriverList drivers;
    drivers.Load(/*silent=*/true);
    // Each driver gets a service of its own, gone before the next one is tried, and the search
    // stops at the first that opens.
    return std::ranges::any_of(drivers, [](const CPKCS11DriverInfo& driver) {
        CPKCS11Util service;
        return openTokenService(service, driver.GetValue(CPKCS11DriverInfo::kName)) == cltk::kOk;
    });
}

// Appends to the entries and stops at the first failure, which can leave a half-filled last entry;
// check the code before using them.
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

// Run this after the new pairs are on the token, because their own entries supply the subject and
// key usage to compare with. The entries are a snapshot, so deleting does not disturb the loop.
// With signing key A and key-management key B, the first pass deletes one old pair with A's usage
// and the second one with B's. Without B, usage is not compared and the single pass goes on
// through the whole list.
int PKCS11DeletePreCert(CPKCS11Util& service, const ByteString& signKeyId,
                        const ByteString& kmKeyId) {
    const LoggedStep logged("PKCS11DeletePreCert");
    std::vector<TokenEntry> entries;
    if (const int code = readTokenEntries(service, entries)) {
        return code == cltk::kErrUserLogin ? storage::kWrongTokenPin : storage::kCertNotRead;
    }
    const auto usageOf = [](const TokenEntry& entry) {
        const auto certificate = decodeCertificate(entry.certificate);
        return certificate ? certificate->keyUsage() : std::nullopt;
    };
    for (const ByteString& keyId : {signKeyId, kmKeyId}) {
        if (keyId.empty()) {
            continue;
        }
        const auto fresh = std::ranges::find(entries, keyId, &TokenEntry::keyId);
        if (fresh == entries.end()) {
            return storage::kCertNotRead;
        }
        for (const TokenEntry& old : entries) {
            const bool superseded =
                old.keyId != keyId && old.keyId.size() == keyId.size() &&
                platform::equalsIgnoringCase(old.subjectDn.text(), fresh->subjectDn.text()) &&
                (kmKeyId.empty() || usageOf(old) == usageOf(*fresh));
            // A refused deletion ends the run; what was deleted before it stays deleted.
            if (const int code = superseded ? service.DeleteCertPKCS11(old.keyId, {}) : 0) {
                return code;
            }
            if (superseded && !kmKeyId.empty()) {
                break;
            }
        }
    }
    return storage::kSuccess;
}

TokenSession::~TokenSession() {
    context_.unloadLibrary();
}

int TokenSession::GetTokenSlotCount() const {
    const LoggedStep logged("GetTokenSlotCount");
    std::vector<TokenSlot> slots;
    context_.listSlots(slots);
    return static_cast<int>(slots.size());
}

int TokenSession::findToken(ByteView keyId) {
    std::vector<TokenSlot> slots;
    if (context_.listSlots(slots) != cltk::kOk) {
        return storage::kNoSlotList;
    }
    // Slots that could not be read go first, so that a single usable one is recognised as such
    // below.
    std::erase_if(slots, [](const TokenSlot& slot) { return slot.failure != cltk::kOk; });
    if (slots.empty()) {
        return storage::kSessionNotOpened;
    }
    // A lone token is taken without a probe. Among several, each is asked for the key until one
    // has it.
    const auto holder = std::ranges::find_if(
        slots, [&](const TokenSlot& slot) { return slots.size() == 1 || holdsKey(slot, keyId); });
    slot_ = holder != slots.end() ? *holder : slots.front();
    return storage::kSuccess;
}

void TokenSession::logIn(const ByteString& pin) const {
    CLTK_API_CTX* context = context_;
    cltk::openTokenSlot(*context, slot_.id, pin.c_str(), GetHSMDriverType(driver_));
}

int TokenSession::close() const {
    return context_.run(cltk::operation::kPkcs11CloseSession, cltk::closeTokenSession);
}

// The probe opens the session with an empty PIN and takes a successful read of the certificate as
// proof; the certificate itself is not kept.
bool TokenSession::holdsKey(const TokenSlot& slot, ByteView keyId) const {
    return context_.openSession(slot, {}, driver_) == cltk::kOk &&
           context_.run(cltk::operation::kPkcs11ReadCert, [&](CLTK_API_CTX& toolkit) {
               cltk::readTokenCert(toolkit, keyId);
           }) == cltk::kOk;
}

}  // namespace keystead
