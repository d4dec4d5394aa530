#pragma once

#include "keystead/storage/pkcs11_driver_list.h"

namespace keystead {

// Whether one of the installed national roots vouches for all the files that the list names for
// the driver's library. Tells the user why not. Where no root is installed it fetches them, and
// the driver counts as not verified this time.
bool VerifyTokenDriver(const CPKCS11DriverInfo& driver, const CPKCS11DriverList& drivers,
                       int hashAlgorithm);

}  // namespace keystead
