// PKCS #12 files that OpenSSL's library writes where its command offers no choice.
#pragma once

#include <cstddef>
#include <string>

#include "platform/bytes.h"

namespace test {

/// A file for the certificate in `<name>.pem` and the key in `<name>.key`, with a local key
/// identifier of 01 00 00 00 on both, in which every salt has `saltSize` octets: that of the key's
/// shrouded bag (three-key triple DES), of the certificate's safe (40-bit RC2) and of the MAC.
platform::Bytes pfxWithSalts(const std::string& name, const char* password, size_t saltSize);

}  // namespace test
