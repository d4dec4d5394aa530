#include "keystead/cltk/library_loader.h"

#include "keystead/cltk/api_call.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace keystead::cltk {
namespace {

using platform::Path;

// The Windows error numbers that the texts have always shown.
constexpr int kModuleNotFound = 126;
constexpr int kProcedureNotFound = 127;

}  // namespace

Path libraryFile(std::string_view name) {
    if (platform::toLower(name).ends_with(".dll")) {
        return platform::ownLibrary(name);
    }
    if (name.find_first_of("/\\") != std::string_view::npos) {
        return platform::nativePath(name);
    }
    const Path system = platform::machinePath("/usr/lib");
    for (const Path& folder :
         {platform::systemFolder(), platform::machinePath("/usr/local/lib"),
          system / LIBRARY_ARCHITECTURE / "pkcs11", system / LIBRARY_ARCHITECTURE, system}) {
        Path file = platform::nativePath(platform::pathText(folder) + "/" + std::string(name));
        if (platform::isFile(file)) {
            return file;
        }
    }
    return {};
}

std::shared_ptr<platform::SharedLibrary> loadLibrary(std::string_view name) {
    auto library = std::make_shared<platform::SharedLibrary>(libraryFile(name));
    if (!*library) {
        throw ApiError::filled(kErrLibraryLoad, name, kModuleNotFound);
    }
    return library;
}

void throwFunctionMissing(const char* function) {
    throw ApiError::filled(kErrLibraryFunctionMissing, function, kProcedureNotFound);
}

}  // namespace keystead::cltk
