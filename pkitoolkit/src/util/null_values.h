// The encoding of ASN.1 NULL, which algorithm identifiers take as their parameters. A null
// argument changes nothing.
#pragma once

#include "pkitoolkit/src/export.h"

class EncodedData;
class OssControl;
class OssOpen;
class OssString;

namespace QMPKI {

PKI_API void encode_null(EncodedData* out);
// A control that cannot encode gives `ASN1DecodingException` 2002.
PKI_API void encode_null_with(OssControl* control, EncodedData* out);
PKI_API void set_open_null(OssOpen* open);
PKI_API void set_open_null_with(OssControl* control, OssOpen* open);
PKI_API void set_string_null(OssString* string);

// Copies the open value's encoding. One that has none fails with the runtime's error 204.
PKI_API void open_to_octets(const OssOpen* open, OssString* out);

}  // namespace QMPKI
