// Finds and loads the libraries behind the storage media: token drivers and the card library.
#pragma once

#include <memory>
#include <string_view>

#include "platform/shared_library.h"

namespace keystead::cltk {

// The driver check and the loader both ask platform::libraryFile(), so the file checked is the
// file loaded.
using platform::libraryFile;

// Fails with kErrLibraryLoad.
std::shared_ptr<platform::SharedLibrary> loadLibrary(std::string_view name);

// Fails with kErrLibraryFunctionMissing.
[[noreturn]] void throwFunctionMissing(const char* function);

}  // namespace keystead::cltk
