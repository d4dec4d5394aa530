// The two containers in which lists cross the toolkit API. An object set is a SEQUENCE OF OCTET
// STRING; a CA list is a SEQUENCE OF Certificate, root first. Reading throws kit::Error.
#pragma once

#include <span>
#include <vector>

#include "keystead/kit/byte_string.h"
#include "keystead/kit/certificate.h"

namespace keystead::kit {

ByteString makeObjectSet(std::span<const ByteString> objects);
std::vector<ByteString> readObjectSet(ByteView encoding);

ByteString makeCaList(std::span<const Certificate> certificates);
std::vector<Certificate> readCaList(ByteView encoding);

}  // namespace keystead::kit
