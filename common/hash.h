// The SHA-256 identifiers of clients and module instances, as lower-case hexadecimal text.
#pragma once

#include <string>
#include <string_view>

namespace Util::Hash {

/// Empty for the empty text.
std::string Sha256Hex(std::string_view text);
/// Each round hashes the hexadecimal text of the one before.
std::string Sha256HexRounds(std::string text, int rounds);

std::string MakeClientKey(const std::string& browser, const std::string& referrer);
std::string MakeModuleKey(const std::string& moduleName, const std::string& clientId);

}  // namespace Util::Hash
