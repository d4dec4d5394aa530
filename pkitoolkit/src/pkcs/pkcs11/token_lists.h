// The entries of the driver list and of the token distribution list. They own their texts; a text
// that was never set is null.
#pragma once

#include <algorithm>
#include <optional>
#include <string>

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"

namespace pkitoolkit::pkcs11 {

class EntryText {
public:
    const char* get() const { return text_ ? text_->c_str() : nullptr; }
    void set(const char* text, int length) {
        text_.reset();
        if (text != nullptr) {
            text_.emplace(text, static_cast<size_t>(std::max(length, 0)));
        }
    }

private:
    std::optional<std::string> text_;
};

// One installed driver: a section of "npki_pkcs11.cnf".
class PKI_API TokenCnfInfo : public LogUtil {
public:
    TokenCnfInfo();

    const char* getDriverSectionName() const { return section_.get(); }
    const char* getDriverInfo() const { return info_.get(); }
    // The path of the library.
    const char* getDriverName() const { return library_.get(); }
    // The path of the signed program list.
    const char* getDriverSignature() const { return signedList_.get(); }
    // Paths with "," between them.
    const char* getpDriverPrograms() const { return programs_.get(); }
    bool isVerified() const { return verified_; }

    void setSectionName(const char* text, int length) { section_.set(text, length); }
    void setDriverInfo(const char* text, int length) { info_.set(text, length); }
    void setDriverName(const char* text, int length) { library_.set(text, length); }
    void setDriverSignature(const char* text, int length) { signedList_.set(text, length); }
    void setDriverPrograms(const char* text, int length) { programs_.set(text, length); }
    void setVerificationState(bool verified) { verified_ = verified; }

private:
    EntryText section_;
    EntryText info_;
    EntryText library_;
    EntryText signedList_;
    EntryText programs_;
    bool verified_ = false;
};

// One driver that can be had for a token.
class PKI_API TokenDistributionInfo : public LogUtil {
public:
    TokenDistributionInfo();

    bool isSmartCard() const { return smartCard_; }
    // Such as "VID_1234&PID_ABCD".
    const char* getVendorProductID() const { return device_.get(); }
    const char* getSupportedOS() const { return systems_.get(); }
    const char* getVersionString() const { return version_.get(); }
    const char* getSetupURL() const { return setupUrl_.get(); }
    const char* getContactVendor() const { return contact_.get(); }
    const char* getModelName() const { return model_.get(); }

    void setType(bool smartCard) { smartCard_ = smartCard; }
    void setVendorProductID(const char* text, int length) { device_.set(text, length); }
    void setSupportedOS(const char* text, int length) { systems_.set(text, length); }
    void setVersionString(const char* text, int length) { version_.set(text, length); }
    void setSetupURL(const char* text, int length) { setupUrl_.set(text, length); }
    void setContactVendor(const char* text, int length) { contact_.set(text, length); }
    void setModelName(const char* text, int length) { model_.set(text, length); }

private:
    bool smartCard_ = false;
    EntryText device_;
    EntryText systems_;
    EntryText version_;
    EntryText setupUrl_;
    EntryText contact_;
    EntryText model_;
};

}  // namespace pkitoolkit::pkcs11
