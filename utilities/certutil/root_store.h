// The agent's root certificate in the machine's trust: the ca-certificates folder, and the
// invoking user's NSS database, where Chromium looks for roots.
#pragma once

#include <string>

#include "utilities/certutil/nss_user.h"

namespace certutil {

/// One certificate that the utility installs.
struct CACertEntry {
    std::string hashAlgorithm;
    std::string pem;
    /// SHA-1 of the DER form, lower-case hexadecimal.
    std::string thumbprint;
    std::string nickname;
    std::string fileName;
};

/// The root that signs the agent's TLS certificate, from the agent's own credentials. Throws
/// std::runtime_error when they cannot be read.
CACertEntry builtInEntry();

/// Writes it into the ca-certificates folder unless the same certificate is there, and updates
/// the system's bundle. Shows a message when that fails; false only when the folder cannot be used.
bool InstallCACertToRootStore(const CACertEntry& entry);

/// Adds it to the user's NSS database unless it is there, creating the database when missing.
bool InstallCACertToUserDatabase(const CACertEntry& entry, const ProfileOwner& owner);

/// Shows an error: in a message box with a display, else on standard error.
void showError(const std::string& caption, const std::string& text);

}  // namespace certutil
