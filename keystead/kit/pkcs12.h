// PKCS #12 files (RFC 7292) with the password-based schemes of its appendix C. Salts follow from
// the data, so the same inputs give the same file. Failures are kit::Errors.
#pragma once

#include <string_view>
#include <vector>

#include "keystead/kit/certificate.h"
#include "keystead/kit/keys.h"

namespace keystead::kit {

inline constexpr size_t kMostPfxPairs = 10;

struct PfxPair {
    Certificate certificate;
    PrivateKey key;
};

struct PfxContents {
    std::vector<PfxPair> pairs;
    std::vector<Certificate> caCertificates;
};

// Each byte of the CP949 password becomes one BMP character.
ByteString makePfx(const PfxContents& contents, std::string_view password);

// Also tries the password as UTF-16, as other programs write it. Fails with WrongPfxPassword when
// the file is well formed but does not decrypt.
PfxContents readPfx(ByteView file, std::string_view password);

}  // namespace keystead::kit
