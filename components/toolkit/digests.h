// Digests of data and of files, and random bytes. Like formats.h, this header holds neither the PKI
// toolkit's names nor OpenSSL's. Every failure is a components::Failure.
#pragma once

#include <cstddef>
#include <string>

#include "platform/bytes.h"

namespace components::toolkit {

using platform::Bytes;
using platform::ByteView;

/// `algorithm` is the number of the interface's ToolkitHash.
Bytes digest(int algorithm, ByteView data);
Bytes fileDigest(int algorithm, const std::string& path);
Bytes randomBytes(size_t count);

}  // namespace components::toolkit
