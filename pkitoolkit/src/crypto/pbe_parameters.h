// Everything but the password that the encryption of one private key depends on: its form as an
// algorithm identifier, and the encryption itself.
#pragma once

#include "pkitoolkit/src/asn1/modules/fwd.h"
#include "pkitoolkit/src/crypto/cipher.h"
#include "pkitoolkit/src/crypto/pbes.h"

namespace pkitoolkit {

struct PbeParameters {
    // An unknown identifier is `NoSuchAlgorithmException` 2005, a scheme that is known but not
    // supported `NotYetImplementationException` 2008.
    static PbeParameters read(const QMPKI::TypedAlgorithmIdentifier& algorithm);
    // With a new salt and, where the scheme takes one, a new IV.
    static PbeParameters draw(const _PKCS5_info& scheme, bool pbes2, int iterations);

    QMPKI::TypedAlgorithmIdentifier describe() const;
    ByteArray crypt(CIPHER_MODE direction, const ByteArray& password, const ByteArray& data) const;

    // The one scheme whose IV is neither stored nor derived.
    bool hasFixedIv() const { return !pbes2 && scheme->type == kAlgSeedCbc; }

    const _PKCS5_info* scheme;
    bool pbes2;
    ByteArray salt;
    int iterations;
    // Empty where it is derived from the password.
    ByteArray iv;
};

}  // namespace pkitoolkit
