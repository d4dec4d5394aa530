// The key, certificate and chain with which the agent answers TLS, as a PKCS#12 file holds them.
#pragma once

#include <string>

#include "common/openssl.h"
#include "platform/folders.h"

namespace common {

struct TlsCredentials {
    crypto::Key key;
    crypto::Certificate certificate;
    crypto::CertificateList authorities;  ///< The root comes last.

    /// Throws std::runtime_error with the reason, in words for the user.
    static TlsCredentials load(const platform::Path& file, const platform::SecretString& password);

    /// The last authority; empty when there is none.
    [[nodiscard]] std::string rootPem() const;
};

}  // namespace common
