#pragma once

#include <p11-kit/pkcs11.h>

#include <cstdint>
#include <vector>

namespace practice {

using Bytes = std::vector<uint8_t>;

/// The attributes that create the private key of a PKCS #8 PrivateKeyInfo (RSA or EC), with
/// their values, or nothing for a key that cannot be read.
struct KeyAttributes {
    std::vector<std::pair<CK_ATTRIBUTE_TYPE, Bytes>> values;
    CK_KEY_TYPE keyType = 0;
};

bool readPrivateKeyInfo(const Bytes& der, KeyAttributes* out);

/// Without the PKCS #5 padding; false when it is wrong.
bool removePadding(Bytes* data);

}  // namespace practice
