// Keys from passwords. Iteration counts come from files and peers, so one above `kMaxIterations` is
// refused with `InvalidParameterException` 1009. A failure of the cryptographic module is
// `EncryptionException` 2003.
#pragma once

#include <cstdint>

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/util/byte_array.h"

class MessageDigest;

enum PKCS12_KDF_ID : int { kKdfKey = 1, kKdfIv = 2, kKdfMacKey = 3 };

namespace pkitoolkit {

inline constexpr int kMaxIterations = 10'000'000;

// The digest of `input`, digested again until that has been done `iterations` times.
ByteArray iteratedDigest(const MessageDigest& digest, const ByteArray& input, int64_t iterations);

// RFC 2898 with HMAC-SHA1. Gives no bytes for an iteration count below 1.
ByteArray pbkdf2(const ByteArray& password, const ByteArray& salt, int64_t iterations,
                 unsigned length);

// RFC 7292, appendix B, with SHA-1. Each password byte is widened to 16 bits as it stands. Salt and
// password must fit into two blocks (31 password bytes beside a salt), else
// `NotYetImplementationException` 2008. Null is 1008, and `bits` that are no whole bytes 1009.
PKI_API void pkcs12Kdf(PKCS12_KDF_ID id, int bits, const unsigned char* password,
                       int passwordLength, const unsigned char* salt, int saltLength,
                       int iterations, ByteArray* out);

}  // namespace pkitoolkit
