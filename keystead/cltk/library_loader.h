// Finds and loads the libraries behind the storage media: token drivers and the card library.
#pragma once

#include <memory>
#include <string_view>

#include "platform/shared_library.h"

namespace keystead::cltk {

// The file that a library's name stands for. "X.dll" is the installation's own libX.so. Any other
// name without a folder is looked for in the machine's library folders, never in the working
// folder. The driver check and the loader both ask here, so the file checked is the file loaded.
platform::Path libraryFile(std::string_view name);

// Fails with kErrLibraryLoad.
std::shared_ptr<platform::SharedLibrary> loadLibrary(std::string_view name);

// Fails with kErrLibraryFunctionMissing.
[[noreturn]] void throwFunctionMissing(const char* function);

}  // namespace keystead::cltk
