// Between the toolkit's narrow CP949 texts and Qt's strings, whose own 8-bit form is UTF-8.
#pragma once

#include <QString>
#include <string_view>

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/util/byte_array.h"

namespace pkitoolkit {

PKI_API QString toQString(std::string_view text);
// A character that CP949 lacks becomes "?". Fit for passwords: no unwiped copy stays behind.
PKI_API ByteArray toNarrow(const QString& text);

}  // namespace pkitoolkit
