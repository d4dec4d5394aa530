// Base64 on one line, as pages send and expect it. Nothing here fails.
#pragma once

#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace Util::Base64 {

std::string EncodeBytes(platform::ByteView bytes);

/// Stops at the first group of four that does not decode and returns what came before it.
platform::Bytes DecodeBytes(std::string_view text);

/// The same for bytes that are held in a text.
std::string Encode(std::string_view bytes);
std::string Decode(std::string_view text);

}  // namespace Util::Base64
