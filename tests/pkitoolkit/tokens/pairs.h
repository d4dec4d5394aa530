// Pairs for the token tests, made by openssl.
#pragma once

#include <string>

#include "pkitoolkit/src/util/byte_array.h"

namespace test {

inline constexpr char kPassword[] = "pair-password";
inline const ByteArray kRandom("twenty random bytes!");

/// A self-signed certificate with a 2048-bit RSA key. The key file carries the random value, as
/// issued keys do.
struct Pair {
    ByteArray certificate;
    /// PKCS #8 as openssl writes it, without the random value.
    ByteArray bareKey;
    ByteArray keyWithRandom;
    /// `keyWithRandom` under `kPassword`.
    ByteArray keyFile;
};

/// `extensions` are further options of `openssl req`.
Pair makePair(const std::string& name, const std::string& extensions = "");

/// The key in a key file under `kPassword`.
ByteArray opened(const ByteArray& keyFile);

}  // namespace test
