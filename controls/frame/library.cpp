/*
 * Exports the C entry points through which a host obtains the control's class factory, asks
 * whether the library may be unloaded, and registers or removes the control.
 */
#include "controls/frame/library.h"

#include "platform/component_server.h"

using platform::HResult;

#pragma GCC visibility push(default)
extern "C" {

// Clears object first, so a caller with a foreign class id gets null along with the error.
HResult DllGetClassObject(const char* classId, const char* interfaceId, void** object) {
    *object = nullptr;
    return platform::isSameId(classId, controls::describeControl().classId)
               ? controls::createFactory(interfaceId, object)
               : platform::kClassNotAvailable;
}

HResult DllCanUnloadNow() {
    return platform::canUnloadNow();
}

HResult DllRegisterServer() {
    return controls::registerControl(controls::describeControl());
}

HResult DllUnregisterServer() {
    return controls::unregisterControl(controls::describeControl());
}
}
#pragma GCC visibility pop
