// The twenty texts by which pages see a certificate; docs/toolkit-formats.md gives their forms.
#pragma once

#include <array>
#include <string>

#include "platform/bytes.h"

namespace keystead::kit {
class Certificate;
}  // namespace keystead::kit

namespace components {

inline constexpr int kPropertyCount = 20;
inline constexpr int kSerialNumberProperty = 2;

/// Property n is element n - 1. Texts are CP949; a field that is absent or malformed is empty.
using CertificateProperties = std::array<std::string, kPropertyCount>;

/// Throws Failure with kBadCertificate for bytes that are no DER certificate.
CertificateProperties propertiesOf(platform::ByteView certificate);
/// The same of a certificate that is decoded already.
CertificateProperties propertiesOf(const keystead::kit::Certificate& certificate);

/// Seconds since 1970 as pages see every time: "2030-12-31 23:59:59", in local time.
std::string timeText(int64_t seconds);

}  // namespace components
