// The rules for contents octets that values, encoder and decoder share (X.690, clause 8).
#pragma once

#include "platform/bytes.h"

namespace asn1 {

/// Without the leading bytes that only repeat the sign.
platform::ByteView shortestInteger(platform::ByteView contents);

/// True if there are arcs, each complete, in its shortest form and of at most 128 bits.
bool isObjectIdentifier(platform::ByteView contents);

}  // namespace asn1
