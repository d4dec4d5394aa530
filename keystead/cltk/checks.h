// Checks that several families of the API share. They fail by throwing ApiError.
#pragma once

#include <cstdint>
#include <string_view>

#include "keystead/kit/certificate.h"

namespace keystead::cltk {

enum class KeyUse { Signing = 1, Encryption = 2 };

// Returns the decoded certificate if its key usage allows `use`, or if it names no key usage.
kit::Certificate checkKeyUsage(KeyUse use, ByteView certificate);

// Seconds since 1970 from "YYYYMMDDhhmmss" in local time, or the same with "Z" in UTC.
int64_t parseTimeText(std::string_view text);

}  // namespace keystead::cltk
