// Opening a private-key file under its password, in one step.
#pragma once

#include "pkitoolkit/src/crypto/pbes.h"
#include "pkitoolkit/src/util/byte_array.h"

namespace pkitoolkit {

// The key of `keyFile`: PrivateKeyInfo bytes, or a key object such as `RSAPrivateKey`. A wrong
// password or a damaged file throws as `PBES::decode` does.
template <class Key = ByteArray, class Password>
Key openKeyFile(const ByteArray& keyFile, const Password& password) {
    PBES scheme;
    scheme.setPassword(password);
    scheme.decode(keyFile);
    Key key;
    scheme.getPriKey(&key);
    return key;
}

}  // namespace pkitoolkit
