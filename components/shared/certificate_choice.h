// Choosing a certificate on any medium, through the certificate manager's list and dialogs.
#pragma once

#include <memory>
#include <string>

#include "components/shared/credential.h"
#include "platform/secret.h"

namespace components {

struct Wish {
    /// Where the dialog opens, or where a silent choice looks.
    Medium medium = Medium::HardDisk;
    /// Only certificates with one of these policies: "oid" or "oid:name in the list", between "|"
    /// or ";". Empty for any.
    std::string policies = {};
    /// Only certificates of this subject. Empty for any.
    std::string subjectDn = {};
    /// With it the dialog asks for none, and with a subject too there is no dialog. On a token it
    /// is the PIN. A card's PIN is always asked of the user.
    platform::SecretString password = {};
};

/// Blocks while a dialog is open, so hold no lock. Throws Failure: kCancelled also without a
/// display and in a program that is ending.
std::shared_ptr<const Credential> chooseCredential(const Wish& wish);

}  // namespace components
