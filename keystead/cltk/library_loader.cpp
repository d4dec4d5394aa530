#include "keystead/cltk/library_loader.h"

#include "keystead/cltk/api_call.h"

namespace keystead::cltk {
namespace {

// The Windows error numbers that the texts have always shown.
constexpr int kModuleNotFound = 126;
constexpr int kProcedureNotFound = 127;

}  // namespace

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
