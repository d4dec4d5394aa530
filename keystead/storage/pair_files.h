// The names of the files in a subject's folder. All paths are path texts, and names match in any
// case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "keystead/cltk/media/media.h"

namespace keystead::storage {

inline constexpr std::string_view kSigningPrefix = "sign";
inline constexpr std::string_view kKmPrefix = "km";
inline constexpr std::string_view kCertificatePattern = "*.der*";

// With or without a closing separator on `folder`. An empty folder gives a path that names nothing.
std::string inFolder(std::string_view folder, std::string_view name);
bool fileExists(std::string_view path);

// "<prefix>Cert.der" and "<prefix>Pri.key".
cltk::PairPaths pairWithPrefix(std::string_view folder, std::string_view prefix);
// "<name>.key" with each "Cert" replaced by "Pri".
std::string keyNameOf(std::string_view name);
// "<name>.der" and that key.
cltk::PairPaths pairWithName(std::string_view folder, std::string_view name);
// "sign" for "SignCert.der".
std::string prefixOf(std::string_view certificateName);

bool endsWith(std::string_view name, std::string_view lowerCaseEnding);
inline bool isCertificateName(std::string_view name) {
    return endsWith(name, "der");
}
inline bool isKeyName(std::string_view name) {
    return endsWith(name, "key");
}

// The folder's file names in alphabetical order, whatever their case, so that certificates and keys
// come in the same order. A write that a crash cut short is completed first.
std::vector<std::string> fileNames(std::string_view folder, std::string_view pattern = "*.*");

// Hexadecimal digits as a decimal number, which saturates at 2147483647.
std::string decimalSerial(const std::string& digits);

}  // namespace keystead::storage
