// Distinguished names as text: CP949, most specific RDN first, nothing escaped. Folder names and
// configuration files rely on this form.
#pragma once

#include <string>
#include <string_view>

#include <openssl/types.h>

#include "keystead/kit/byte_string.h"

namespace keystead::kit {

// Both throw kit::Error for a name that cannot be read.
std::string dnText(const X509_NAME* name);
std::string dnText(ByteView encodedName);

// Whether two DN texts hold the same attributes, in any order. Not for chaining certificates by
// name, where order matters (RFC 5280, 7.1).
bool sameDn(std::string_view first, std::string_view second);

}  // namespace keystead::kit
