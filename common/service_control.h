// Starting, stopping and removing one of the machine's services by name, through its manager.
// Each says whether it succeeded; none throws.
#pragma once

#include <string>

#include "common/sc_manager.h"

namespace ServiceUtil {

/// "jxQMSvc" becomes "jxQMSvc.service"; a name that could leave the unit folder gives "".
std::string UnitName(const std::string& service);

/// Polls about once a second for up to ten seconds.
bool WaitStopped(const SCManager& manager, const std::string& service);

/// Asks twice when the first request does not stop it in time.
bool Stop(const SCManager& manager, const std::string& service);

/// Stops it, then disables it and removes its unit.
bool Delete(const SCManager& manager, const std::string& service);

/// False for a service that already runs. It does not wait for the service to be up.
bool Start(const SCManager& manager, const std::string& service);

}  // namespace ServiceUtil
