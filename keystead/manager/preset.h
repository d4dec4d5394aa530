// The preset configuration, with which a host runs the life cycle without dialogs. It stays in
// force until an issuance, renewal, suspension or revocation has ended.
#pragma once

#include <string>
#include <string_view>

#include "keystead/kit/byte_string.h"
#include "keystead/support/npki_folders.h"

namespace keystead {

// "REMOVABLE", "PKCS11", "SMARTCARD" or "HARDDISK".
const char* GetMediaName(int medium);

struct SelectCertConfig {
    enum class Operation { None, Issue, Renew, Hold, Revoke };

    // The arguments that all four operations' configurations share, as the host gives them.
    struct Texts {
        std::string_view useUi;
        std::string_view medium;
        std::string_view subjectDn = {};
        std::string_view password = {};
    };

    void SetSelectCertConfig(Operation configured, const Texts& texts);
    void SetRevokeConfig(const Texts& texts, std::string_view reason);
    void SetTokenInfo(std::string_view devicePin, std::string_view driver);
    // These two return 0 or kMgmtBadConfiguration.
    int SetIssueConfig(const Texts& texts, std::string_view reference, std::string_view code,
                       ByteString& message);
    int SetRemovableDiskInfo(std::string_view root, ByteString& message);
    // Leaves a configuration alone that has dialogs on.
    void ResetSelectCertConfig();

    // The drive root of a removable disk, or the driver of a token.
    std::string mediumName() const;

    bool useDialogs = true;
    Operation operation = Operation::None;
    MediaType medium = kMediaRemovable;
    std::string subjectDn;
    ByteString password;
    std::string referenceNumber;
    ByteString authorizationCode;
    ByteString newPassword;
    int revokeReason = 0;
    ByteString pin;
    std::string tokenDriver;
    std::string removableDrive;
};

}  // namespace keystead
