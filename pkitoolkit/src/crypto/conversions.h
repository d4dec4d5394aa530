// Small conversions that the cryptographic classes share.
#pragma once

#include <optional>

#include "cryptomodule/api/records.h"
#include "pkitoolkit/src/asn1/runtime/strings.h"
#include "pkitoolkit/src/util/byte_array.h"

namespace pkitoolkit {

// Empty for null, and for a length below 1.
platform::ByteView viewOf(const unsigned char* data, int length);
ByteArray arrayOf(const unsigned char* data, int length);

// Reads an unsigned big-endian number. More than 1024 bytes are `InvalidParameterException` 1009.
void loadNumber(_KLongInteger& out, platform::ByteView bytes);

// As a DER INTEGER, without the zero bytes that fill the module's top word.
OssHugeInt integerOf(const _KLongInteger& number);

// An unsigned number in exactly `width` bytes; nothing if it needs more.
std::optional<ByteArray> toWidth(platform::ByteView number, size_t width);

// Appends `label`, the bytes in upper-case hexadecimal, and `lineEnd`.
void appendHexLine(ByteArray& text, const char* label, platform::ByteView bytes,
                   const char* lineEnd = "\n");

}  // namespace pkitoolkit
