/*
 * Looks up a component's registration and prefers the library; the local server is consulted only
 * when the library lookup comes back empty.
 */
#include "common/com_util.h"

#include "platform/component.h"

std::string CComUtil::GetServer(std::string_view classId) {
    const std::string library = GetInprocServer(classId);
    return library.empty() ? GetLocalServer(classId) : library;
}

std::string CComUtil::GetInprocServer(std::string_view classId) {
    return platform::componentLibrary(classId);
}

std::string CComUtil::GetLocalServer(std::string_view classId) {
    return platform::registeredServer(classId, "LocalServer32");
}
