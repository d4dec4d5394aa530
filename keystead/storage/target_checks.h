// What is checked, and told or asked of the user, before pairs are written to a medium.
#pragma once

#include <optional>
#include <string>

#include "keystead/cltk/pkcs11/token_info.h"
#include "keystead/kit/certificate.h"

namespace keystead {

// None for bytes or a file that are no certificate.
std::optional<kit::Certificate> decodeCertificate(ByteView encoding);
std::optional<kit::Certificate> readCertificateFile(const std::string& path);

// Shows both validity periods. `stored` is none when the certificate in the way cannot be read.
bool askToReplace(const kit::Certificate& source, const std::optional<kit::Certificate>& stored);
// Refuses a copy over a newer certificate, and asks before any other.
bool confirmCopy(const kit::Certificate& source, const std::optional<kit::Certificate>& stored);

// Warns under that title when the token has no room for new keys.
bool checkTokenMemory(const TokenInfo& token, const std::string& title);

}  // namespace keystead
