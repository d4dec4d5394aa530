#pragma once

#include "controls/frame/registration.h"

// The frame of a control library. It exports DllGetClassObject, DllCanUnloadNow, DllRegisterServer
// and DllUnregisterServer, and each library defines the two functions that they need.
namespace controls {

Registration describeControl();

/// Hands out the factory of the library's one class.
HResult createFactory(const char* interfaceId, void** object);

}  // namespace controls
