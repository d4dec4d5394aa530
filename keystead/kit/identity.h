// The subscriber identity check (KISA's VID): a certificate holds a double digest of the holder's
// registration number and of a random value that only the private-key file keeps. Malformed data is
// a kit::Error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "keystead/kit/certificate.h"
#include "keystead/kit/digest.h"
#include "keystead/kit/keys.h"

namespace keystead::kit {

struct Vid {
    Digest digest = Digest::Sha1;
    ByteString value;

    static Vid compute(Digest digest, std::string_view idn, ByteView random);
    // SEQUENCE { hashAlg, virtualID [0] EXPLICIT OCTET STRING }
    ByteString encoding() const;
    bool matches(std::string_view idn, ByteView random) const;
};

// None when the certificate carries no identity data, or none with a VID.
std::optional<Vid> findVid(const Certificate& certificate);

std::optional<ByteString> identityRandom(const PrivateKey& key);
PrivateKey withIdentityRandom(const PrivateKey& key, ByteView random);

}  // namespace keystead::kit
