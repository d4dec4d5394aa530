// Makes an installation's own TLS credentials.
#pragma once

#include "platform/secret.h"

namespace setup {

/// A PKCS#12 file with a new server key, its certificate for localhost and 127.0.0.1, and the new
/// root that issued it. The root can vouch for no other name, and its key is not kept.
/// Throws crypto::CryptoException.
platform::SecretBytes makeTlsCredentials(const platform::SecretString& password);

}  // namespace setup
