// The API's names for algorithms and key sizes, and the display text of a certificate, all CP949.
// Malformed input is a kit::Error.
#pragma once

#include <string>
#include <string_view>

#include "keystead/kit/certificate.h"

namespace keystead::cltk {

std::string signatureAlgorithmName(const kit::Certificate& certificate);
std::string keyAlgorithmName(const kit::Key& key);

// Such as "RSA" and "2048 Bits".
struct KeySummary {
    std::string algorithm;
    std::string size;
};
KeySummary summarise(const kit::Key& key);

// A blank after every four characters, and a line break after every `lineLength` (if positive).
std::string groupHexText(std::string_view text, int lineLength);

std::string renderCertificateText(const kit::Certificate& certificate);

}  // namespace keystead::cltk
