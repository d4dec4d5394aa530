// Keys from passwords, as key files and PKCS #12 files need them. Failures are kit::Errors.
#pragma once

#include <cstdint>

#include "keystead/kit/byte_string.h"
#include "keystead/kit/digest.h"

namespace keystead::kit {

struct Stretching {
    ByteString salt;
    int64_t iterations = 0;

    // Fails for a count that is not positive, or so high that a file could stall its reader.
    static Stretching read(ByteView encodedSalt, ByteView encodedCount);
    // From and to SEQUENCE { salt OCTET STRING, iterations INTEGER }.
    static Stretching read(ByteView encoding);
    ByteString encoding() const;
};

inline constexpr int64_t kMostIterations = 2'000'000;

// RFC 8018, 5.1: one whole digest.
ByteString pbkdf1(Digest kind, ByteView password, const Stretching& stretching);
// RFC 8018, 5.2, with HMAC-SHA-1.
ByteString pbkdf2(ByteView password, const Stretching& stretching, size_t size);

// RFC 7292, appendix B; the password is a BMPString with its terminator.
enum class Pkcs12Purpose { Key = 1, Iv = 2, Mac = 3 };
ByteString pkcs12Key(Digest kind, Pkcs12Purpose purpose, ByteView password,
                     const Stretching& stretching, size_t size);

}  // namespace keystead::kit
