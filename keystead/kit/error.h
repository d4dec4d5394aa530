// The one exception of the PKI kit. Its message (ASCII) is what the toolkit API shows behind
// "<kitlib>"; its reason tells apart the failures that callers treat differently.
#pragma once

#include <stdexcept>
#include <string>

namespace keystead::kit {

// The numbers are the kit's result codes, which some token operations hand on.
enum class Reason {
    Failed = 4097,
    WrongKeyPassword = 4103,
    WrongPfxPassword = 4104,
    NotARecipient = 4106,
    KeyNotRecovered = 4107,
    BadPrivateKey = 4108,
    BadRecipientCertificate = 4109,
    NoSignerCertificate = 4113,
};

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, Reason reason = Reason::Failed)
        : std::runtime_error(message), reason_(reason) {}
    Error(const Error&) = default;
    Error& operator=(const Error&) = default;
    ~Error() override;

    Reason reason() const { return reason_; }
    int code() const { return static_cast<int>(reason_); }

private:
    Reason reason_;
};

inline void require(bool condition, const char* message, Reason reason = Reason::Failed) {
    if (!condition) {
        throw Error(message, reason);
    }
}

// Runs `step`; any failure of it is reported with `reason`.
template <class Step>
decltype(auto) failingAs(Reason reason, Step&& step) {
    try {
        return step();
    } catch (const Error& error) {
        throw Error(error.what(), reason);
    }
}

// Whether `step` ends without a kit failure.
template <class Step>
bool succeeds(Step&& step) {
    try {
        step();
        return true;
    } catch (const Error&) {
        return false;
    }
}

}  // namespace keystead::kit
