// How the manager's operations reach a security token: through the token service, which a choice
// leaves open, or through a toolkit context for the length of one request.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keystead/cltk/pkcs11/token_info.h"
#include "keystead/storage/toolkit_context.h"
#include "keystead/support/error_info.h"

namespace keystead {

class CPKCS11Util;

// The driver list's own spelling of a driver that a caller names; none when it is not listed.
std::optional<std::string> listedDriver(std::string_view name);
// Loads the driver and opens a session without a login. Returns the token's code.
int openTokenService(CPKCS11Util& service, const std::string& driver);
ErrorInfo errorOf(const CPKCS11Util& service);

// Whether a token is connected for any driver of the list.
bool existConnectedHSM();

struct TokenEntry {
    ByteString subjectDn;
    ByteString keyId;
    ByteString certificate;
};

// Every certificate on the service's token. Returns the token's code.
int readTokenEntries(CPKCS11Util& service, std::vector<TokenEntry>& entries);

// Deletes what the subject's new pairs supersede: one pair of each kind, or without a new
// key-management pair all its others. Needs a login; returns 0 or a StorageCode.
int PKCS11DeletePreCert(CPKCS11Util& service, const ByteString& signKeyId,
                        const ByteString& kmKeyId);

// A driver in a borrowed context, and the session on one of its tokens; both end with this object.
// Unless said otherwise a result is the toolkit's code, whose text is in the context.
class TokenSession {
public:
    TokenSession(const ToolkitContext& context, std::string driver)
        : context_(context), driver_(std::move(driver)) {}
    ~TokenSession();
    TokenSession(const TokenSession&) = delete;
    TokenSession& operator=(const TokenSession&) = delete;

    int load() const { return context_.loadLibrary(driver_); }
    // 0 when the driver gives no list.
    int GetTokenSlotCount() const;
    // Picks the token that holds the key, else the first one, so that no other token is offered
    // the PIN. Returns 0, kNoSlotList or kSessionNotOpened.
    int findToken(ByteView keyId);
    const TokenInfo& token() const { return slot_.info; }
    // Logs in when there is a PIN.
    int open(const ByteString& pin) const { return context_.openSession(slot_, pin, driver_); }
    // The same for a caller with a guard of its own: a refusal is thrown as the toolkit's
    // cltk::ApiError. Needs the driver loaded.
    void logIn(const ByteString& pin) const;
    int close() const;

private:
    bool holdsKey(const TokenSlot& slot, ByteView keyId) const;

    const ToolkitContext& context_;
    std::string driver_;
    TokenSlot slot_;
};

}  // namespace keystead
