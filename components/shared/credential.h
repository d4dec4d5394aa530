// A subscriber's chosen certificates with their opened RSA keys, on whatever medium they lie. It
// wipes the keys, or logs the token out, when it goes. Any thread may use it. Every failure is a
// components::Failure.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "keystead/kit/certificate.h"

namespace keystead {
struct ChosenCert;
class CPKCS11Util;
}  // namespace keystead

namespace components {

using keystead::ByteString;
using platform::ByteView;

/// The numbers are those that pages use.
enum class Medium { HardDisk = 0, Removable = 1, SmartCard = 2, Token = 3 };

enum class Pair { Signing = 1, KeyManagement = 2 };

/// Fails with kBadCertificate.
keystead::kit::Certificate decodeCertificate(ByteView encoding);
bool isWithinValidity(const keystead::kit::Certificate& certificate);

/// Opens a key that was left on its medium, with the certificate's password. Throws Failure.
using KeyOpener = std::function<ByteString(const ByteString& password)>;

class Credential {
public:
    /// `token` is logged in, and only needed for a certificate on a token. Where the choice left
    /// the key-management key on its medium, `openKmKey` opens it when it is first used.
    Credential(const keystead::ChosenCert& chosen, std::unique_ptr<keystead::CPKCS11Util> token,
               KeyOpener openKmKey = {});
    ~Credential();

    Medium medium() const;
    /// The folder of a certificate on a disk, as a path text; else empty.
    const std::string& folder() const;

    /// Fails with kNoKeyManagementPair.
    const keystead::kit::Certificate& certificate(Pair pair = Pair::Signing) const;

    /// RSASSA-PKCS1-v1_5 with the signing key, over a finished SHA-1 or SHA-256 digest. Fails with
    /// kOutsideValidity for a certificate that has expired or is not valid yet.
    platform::Bytes signDigest(keystead::kit::Digest kind, ByteView digest) const;

    /// RSAES-PKCS1-v1_5 with the key-management key. Nothing for a block that does not decrypt;
    /// fails as the key's opener does.
    std::optional<ByteString> decrypt(ByteView block) const;

    /// The random value of the identity check. Fails with kNoIdentityRandom.
    const ByteString& identityRandom() const;

    /// The key as a key file under the certificate's password. Fails with kKeyNotExportable.
    ByteString keyFile(Pair pair) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace components
