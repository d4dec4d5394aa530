// The rule for a new certificate password. It counts CP949 bytes, so a Hangul syllable is two.
#pragma once

#include <string>
#include <string_view>

namespace keystead {

// Judges the password without the white space around it; `message` receives the reason for a no.
bool CheckPasswordRule(std::string_view password, std::string& message, bool needsBothCases = false,
                       bool needsSpecial = true);

}  // namespace keystead
