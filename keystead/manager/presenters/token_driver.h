// What stands behind the dialog that lists the token drivers.
#pragma once

#include <optional>
#include <string>

namespace keystead {

class CPKCS11Util;

// Lets the user pick a driver, checks its files against their signed digests before it is loaded,
// and looks for a token. Gives the driver's library, or nothing when the user has left. A token
// service, if one is given, keeps the driver loaded and its session open.
std::optional<std::string> chooseTokenDriver(CPKCS11Util* tokenService, int hashAlgorithm);

}  // namespace keystead
