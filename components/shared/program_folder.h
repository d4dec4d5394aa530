// The folder in which the certificate manager's code, as the components use it, keeps its
// configuration file, its logs and its caches.
#pragma once

#include <string>

namespace components {

/// A path text that ends with "\". The first call also sets the manager's code up.
const std::string& programFolder();

}  // namespace components
