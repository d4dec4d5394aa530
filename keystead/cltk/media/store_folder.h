// One of the user's certificate stores: a folder with a file for each certificate, named by its
// SHA-1 thumbprint, and beside it the encrypted key of those that have one. It has nothing to do
// with the trust of the system or of browsers, since unauthenticated downloads are put there.
#pragma once

#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "keystead/kit/certificate.h"
#include "platform/folders.h"

namespace keystead {

class StoreFolder {
public:
    // A sealed key stays under the password with which it came, which the store does not keep. The
    // others lie under a secret of the store, so that it can give them out.
    enum class KeyAccess { Sealed, Exportable, ExportableOnConsent };

    // "ROOT", "CA", "MY" or "SPC".
    explicit StoreFolder(std::string_view name);

    // In the order of their thumbprints; files that hold no certificate are passed over.
    std::vector<kit::Certificate> certificates() const;
    std::optional<kit::Certificate> find(ByteView thumbprint) const;
    // None for a certificate without a key.
    std::optional<KeyAccess> keyAccess(const kit::Certificate& certificate) const;
    // None when the key is sealed or cannot be read.
    std::optional<kit::PrivateKey> readKey(const kit::Certificate& certificate) const;

    [[nodiscard]] std::error_code add(const kit::Certificate& certificate) const;
    [[nodiscard]] std::error_code add(const kit::Certificate& certificate,
                                      const kit::PrivateKey& key, KeyAccess access,
                                      std::string_view password) const;
    // Its key stays, and is found again when the certificate comes back.
    [[nodiscard]] std::error_code remove(const kit::Certificate& certificate) const;

private:
    platform::Path fileOf(ByteView thumbprint, std::string_view ending) const;

    platform::Path folder_;
};

ByteString thumbprintOf(const kit::Certificate& certificate);

}  // namespace keystead
