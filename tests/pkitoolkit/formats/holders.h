// Certificates and keys from the openssl command, in the test's home.
#pragma once

#include <memory>
#include <string>

#include "tests/pkitoolkit/crypto/peer.h"

namespace test {

inline constexpr char kKeyPassword[] = "key-password";
inline constexpr char kForSigning[] = "keyUsage=digitalSignature,nonRepudiation";
inline constexpr char kForKeyManagement[] = "keyUsage=keyEncipherment";

/// Its files are `<name>.pem` and `<name>.der` for the certificate, `<name>.key` for the key in
/// PEM, and `<name>.p8` for the key file.
struct Holder {
    ByteArray certificate;
    ByteArray keyInfo;
    ByteArray keyFile;
};

/// "ca", with the serial number 0x1A and a key that may also sign data. It is made on first use.
Holder authority();

/// "cn=<name>,o=Test,c=KR" from `authority`. `options` are those of `openssl req`.
Holder makeHolder(const std::string& name, const std::string& extension = kForSigning,
                  const std::string& options = "");

/// An empty list from `authority`.
ByteArray makeCrl();

/// What a getter of the form `void get(ByteArray* out, arguments...)` gives.
template <class Object, class Getter, class... Arguments>
ByteArray outputOf(Object& object, Getter getter, const Arguments&... arguments) {
    ByteArray out;
    (object.*getter)(&out, arguments...);
    return out;
}

/// The value of a result that the caller owns; empty for null.
inline ByteArray owned(ByteArray* result) {
    const std::unique_ptr<ByteArray> owner(result);
    return owner ? *owner : ByteArray();
}

/// With one bit changed in the last byte of the first occurrence of `part`.
ByteArray withChanged(const ByteArray& bytes, const ByteArray& part);

/// A DER element.
ByteArray element(uint8_t identifier, const ByteArray& contents);

}  // namespace test
