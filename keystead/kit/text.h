// Small steps that the display texts share.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keystead/kit/byte_string.h"

namespace keystead::kit {

std::string joined(std::span<const std::string> parts, std::string_view separator);

// `names[n]` for each set bit n of a BIT STRING's bytes, the highest bit of the first being 0.
std::vector<std::string> namesOfSetBits(ByteView bits, std::span<const std::string_view> names);

// Seconds since 1970 in the machine's time zone, by a pattern of strftime().
std::string localTimeText(int64_t seconds, const std::string& pattern);

}  // namespace keystead::kit
