// The service's systemd unit: "/i" writes it and enables the service, "/u" stops the service and
// removes it. The unit folder and the control program are machine settings (common/sc_manager.h).
#pragma once

#include <system_error>

#include "common/sc_manager.h"

namespace ServiceUtil {

inline constexpr const char* kDisplayName = "jxQM Process Manager Service";

/// For a unit that exists already only its program and description are written again, and the
/// rest of it is kept.
[[nodiscard]] std::error_code Create(const SCManager& manager);

}  // namespace ServiceUtil
