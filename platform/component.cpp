#include "platform/component.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/code_page.h"
#include "platform/code_table.h"
#include "platform/format.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/shared_library.h"

namespace platform {
namespace {

using GetClassObject = HResult(const char* classId, const char* interfaceId, void** object);

constexpr std::pair<const char*, const char*> kOwnClasses[] = {
    {class_id::kIssuanceControl, "AxQMClientX.dll"},
    {class_id::kRelayControl, "Passferry.dll"},
    {class_id::kInstallerControl, "TovInstaller.dll"},
    {class_id::kCertificateServer, "QMCertServer.dll"},
    {class_id::kToolkit, "QMToolkit.dll"},
    {class_id::kXmlToolkit, "QMXMLToolkit.dll"},
};

constexpr auto kMessages = partialCodeTable<CodeText<HResult>>({
    {kNotImplemented, "Not implemented"},
    {kNoInterface, "No such interface supported"},
    {kUnspecifiedFailure, "Unspecified error"},
    {kClassNotAvailable, "The library does not serve this class"},
    {kClassNotRegistered, "Class not registered"},
    {kLibraryNotLoaded, "The class's library cannot be loaded"},
    {kOutOfMemory, "Out of memory"},
    {kInvalidArgument, "Invalid argument"},
});

// The name of a variable that is not set stays as it is.
std::string expandVariables(std::string text) {
    for (size_t open = text.find('%'); open != std::string::npos;) {
        const size_t close = text.find('%', open + 1);
        if (close == std::string::npos) {
            break;
        }
        if (const char* found = secure_getenv(text.substr(open + 1, close - open - 1).c_str())) {
            const std::string value = fromUtf8Escaping(found);
            text.replace(open, close - open + 1, value);
            open = text.find('%', open + value.size());
        } else {
            open = close;
        }
    }
    return text;
}

// Never unloaded, not even at exit: objects and threads of a library may outlive any caller.
GetClassObject* entryPointOf(const Path& file) {
    static std::recursive_mutex mutex;
    static auto& libraries = *new std::map<Path, SharedLibrary>;
    const std::scoped_lock lock(mutex);
    SharedLibrary& library = libraries[file];
    if (!library) {
        library = SharedLibrary(file);
    }
    return library.find<GetClassObject>("DllGetClassObject");
}

}  // namespace

std::string ComError::message() const {
    if (const auto* row = kMessages.find(status_)) {
        return row->utf8;
    }
    return printfFormat("Unknown error 0x%08X", static_cast<std::uint32_t>(status_));
}

bool isSameId(std::string_view left, std::string_view right) {
    return equalsIgnoringCase(left, right);
}

std::string registeredServer(std::string_view classId, std::string_view serverKey) {
    const std::string key = printfFormat("%s\\CLSID\\%s\\%s", kClassesKey, classId, serverKey);
    auto value = Registry::forUser().text(key);
    if (!value) {
        value = Registry::forMachine().text(key);
    }
    std::string server = expandVariables(value.value_or(""));
    std::erase(server, '"');
    return server;
}

std::string componentLibrary(std::string_view classId) {
    if (std::string registered = registeredServer(classId, "InprocServer32"); !registered.empty()) {
        const bool hasFolder = registered.find_first_of("/\\") != std::string::npos;
        return hasFolder ? registered : pathText(ownLibrary(registered));
    }
    for (const auto& [id, library] : kOwnClasses) {
        if (isSameId(id, classId)) {
            return pathText(ownLibrary(library));
        }
    }
    return {};
}

HResult createInstance(const char* classId, const char* interfaceId, void** object) {
    *object = nullptr;
    const std::string library = componentLibrary(classId);
    if (library.empty()) {
        return kClassNotRegistered;
    }
    GetClassObject* getClassObject = entryPointOf(nativePath(library));
    if (getClassObject == nullptr) {
        return kLibraryNotLoaded;
    }
    void* found = nullptr;
    const HResult status = getClassObject(classId, IClassFactory::kId, &found);
    const ComPtr<IClassFactory> factory(static_cast<IClassFactory*>(found));
    return factory ? factory->CreateInstance(interfaceId, object) : status;
}

}  // namespace platform
