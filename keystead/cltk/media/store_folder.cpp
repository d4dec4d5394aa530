/*
 * Keeps certificates and their keys as files in a folder per store, where the file name alone
 * carries the state: the thumbprint links a key to its certificate, and the ending tells how the
 * key may leave. Lookups therefore test or read names made by `fileOf`, and no index has to be
 * kept in step. Sealed keys are encrypted under the caller's password, the others under one random
 * secret that all the stores share. That secret must exist before such a key is written, and
 * `readKey` needs the same one later.
 */
#include "keystead/cltk/media/store_folder.h"

#include <unistd.h>

#include "keystead/kit/error.h"
#include "keystead/kit/key_file.h"
#include "platform/files.h"
#include "platform/key_files.h"

namespace keystead {
namespace {

using KeyAccess = StoreFolder::KeyAccess;
using platform::Path;

// With the dot, because it is compared with `extension()` as well as appended to the thumbprint.
constexpr std::string_view kCertificateEnding = ".der";
// 1 MiB (1,048,576 bytes), the limit passed to each read here.
constexpr size_t kLargestFile = 1 << 20;

// The ending is the only record of a key's access, so changing one would orphan the keys already
// stored under it.
std::string_view keyEnding(KeyAccess access) {
    switch (access) {
        case KeyAccess::Exportable:
            return ".exportable.key";
        case KeyAccess::ExportableOnConsent:
            return ".consent.key";
        case KeyAccess::Sealed:
            break;
    }
    return ".key";
}

Path storesFolder() {
    return platform::dataFolder() / "CertStores";
}

Path secretFile() {
    return storesFolder() / "secret";
}

// An existing secret is never replaced, even when it cannot be read: keys depend on it.
std::error_code provideSecret(platform::SecretBytes& secret) {
    constexpr size_t kSecretSize = 32;
    if (const auto error = platform::createPrivateFolders(storesFolder())) {
        return error;
    }
    // Held until the return, so that the check and the write below are one step; otherwise two
    // processes could each make a secret, and keys encrypted under the first would be lost.
    const platform::Descriptor lock = platform::lockFolder(storesFolder());
    if (!platform::isFile(secretFile())) {
        if (const auto error = platform::writeFile(secretFile(), kit::randomBytes(kSecretSize),
                                                   platform::Access::OwnerOnly)) {
            return error;
        }
    }
    // Read back even when just written, so a new and an old secret take the same path. An
    // unreadable or empty one is reported as `permission_denied`, never used as a key.
    secret = platform::readSecretFile(secretFile(), kLargestFile).value_or(platform::SecretBytes());
    return secret.empty() ? make_error_code(std::errc::permission_denied) : std::error_code();
}

// A file that is absent, unreadable or not a certificate gives the same empty result.
std::optional<kit::Certificate> readCertificate(const Path& file) {
    std::optional<kit::Certificate> certificate;
    if (const auto content = platform::readFile(file, kLargestFile)) {
        kit::succeeds([&] { certificate.emplace(*content); });
    }
    return certificate;
}

}  // namespace

ByteString thumbprintOf(const kit::Certificate& certificate) {
    // SHA-1 gives 20 bytes, so a file name is 40 hex digits and an ending. Changing any byte of
    // the encoding gives another name.
    return kit::digest(kit::Digest::Sha1, certificate.encoding());
}

StoreFolder::StoreFolder(std::string_view name) : folder_(storesFolder() / name) {
    // Done before any method can look at the folder, so that they need not handle a half-finished
    // write themselves.
    platform::finishInterruptedWrite(folder_);
}

Path StoreFolder::fileOf(ByteView thumbprint, std::string_view ending) const {
    return folder_ / platform::toHex(thumbprint).append(ending);
}

std::vector<kit::Certificate> StoreFolder::certificates() const {
    std::vector<kit::Certificate> found;
    for (const Path& file : platform::listFiles(folder_)) {
        // `extension()` yields the last part only: a name ending in `.exportable.key` gives `.key`
        // and is skipped without being opened.
        if (file.extension() != kCertificateEnding) {
            continue;
        }
        if (auto certificate = readCertificate(file)) {
            found.push_back(std::move(*certificate));
        }
    }
    return found;
}

std::optional<kit::Certificate> StoreFolder::find(ByteView thumbprint) const {
    return readCertificate(fileOf(thumbprint, kCertificateEnding));
}

std::optional<KeyAccess> StoreFolder::keyAccess(const kit::Certificate& certificate) const {
    const ByteString thumbprint = thumbprintOf(certificate);
    // The strictest access comes first: if a certificate had both a `.key` and an
    // `.exportable.key` file, it would count as sealed. Only the names are tested, so a damaged
    // key file still counts as a key.
    for (const KeyAccess access :
         {KeyAccess::Sealed, KeyAccess::ExportableOnConsent, KeyAccess::Exportable}) {
        if (platform::isFile(fileOf(thumbprint, keyEnding(access)))) {
            return access;
        }
    }
    return std::nullopt;
}

std::optional<kit::PrivateKey> StoreFolder::readKey(const kit::Certificate& certificate) const {
    // A missing key is treated like a sealed one, as neither can be given out.
    const KeyAccess access = keyAccess(certificate).value_or(KeyAccess::Sealed);
    if (access == KeyAccess::Sealed) {
        return std::nullopt;
    }
    const auto secret = platform::readSecretFile(secretFile(), kLargestFile);
    const auto file =
        platform::readFile(fileOf(thumbprintOf(certificate), keyEnding(access)), kLargestFile);
    std::optional<kit::PrivateKey> key;
    if (secret && file) {
        kit::succeeds([&] { key.emplace(kit::openKeyFile(*file, *secret).key); });
    }
    return key;
}

std::error_code StoreFolder::add(const kit::Certificate& certificate) const {
    return platform::writeKeyFile(fileOf(thumbprintOf(certificate), kCertificateEnding),
                                  certificate.encoding());
}

std::error_code StoreFolder::add(const kit::Certificate& certificate, const kit::PrivateKey& key,
                                 KeyAccess access, std::string_view password) const {
    // Starts as the password, which is right for a sealed key; for the other kinds `provideSecret`
    // overwrites it with the store's secret.
    auto secret = platform::toSecret(platform::asBytes(password));
    if (access != KeyAccess::Sealed) {
        if (const auto error = provideSecret(secret)) {
            return error;
        }
    }
    const ByteString thumbprint = thumbprintOf(certificate);
    // Both files go in one call, so that key and certificate are handled as one write.
    return platform::writeKeyFiles({
        {fileOf(thumbprint, keyEnding(access)), kit::makeKeyFile(key, secret, kit::Cipher::Seed)},
        {fileOf(thumbprint, kCertificateEnding), certificate.encoding()},
    });
}

std::error_code StoreFolder::remove(const kit::Certificate& certificate) const {
    // Only the `.der` file goes. A missing one comes back as `ENOENT`, which callers can compare
    // with `std::errc` values.
    if (unlink(fileOf(thumbprintOf(certificate), kCertificateEnding).c_str()) != 0) {
        return {errno, std::generic_category()};
    }
    return {};
}

}  // namespace keystead
