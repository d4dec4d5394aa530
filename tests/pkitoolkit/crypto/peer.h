// The openssl command as a filter on bytes.
#pragma once

#include <string>

#include "tests/pkitoolkit/expect_failure.h"
#include "tests/support/command.h"

namespace test {

/// What `openssl <arguments>` prints for `input`.
inline ByteArray opensslOn(const ByteArray& input, const std::string& arguments) {
    writeFile("input", input.view());
    return ByteArray(openssl(arguments + " < input"));
}

/// A new key as DER PKCS #8, which is also left in "key.der".
inline ByteArray opensslKey(const std::string& options) {
    const ByteArray pem(openssl("genpkey " + options));
    const ByteArray der = opensslOn(pem, "pkcs8 -topk8 -nocrypt -outform DER");
    writeFile("key.der", der.view());
    return der;
}

inline ByteArray opensslRsaKey() {
    return opensslKey("-algorithm RSA -pkeyopt rsa_keygen_bits:1024");
}

inline ByteArray publicKeyOf(const ByteArray& privateKey) {
    return opensslOn(privateKey, "pkey -inform DER -pubout -outform DER");
}

/// Whether the key in "key.der" made `signature`.
inline bool opensslVerifies(const ByteArray& message, const ByteArray& signature,
                            const std::string& options) {
    writeFile("message", message.view());
    writeFile("signature", signature.view());
    return tryOpenssl("dgst " + options + " -prverify key.der -signature signature message")
               .status == 0;
}

template <class Object>
ByteArray encoded(Object&& object) {
    ByteArray der;
    object.encode(&der);
    return der;
}

}  // namespace test
