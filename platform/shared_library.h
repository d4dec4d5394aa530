#pragma once

#include <string>
#include <string_view>

#include "platform/folders.h"

namespace platform {

/// The installation's own library for a name such as "NpkiCard.dll": lib/libNpkiCard.so. Any folder
/// in the name is ignored, so that no caller can be made to load from elsewhere.
Path ownLibrary(std::string_view name);

/// The file that a library's name stands for, such as a token driver's in the driver list. "X.dll"
/// is ownLibrary(); a name with a folder is that path; any other name is looked for in the system
/// folder and the machine's library folders, never in the working folder. Empty when none holds it.
Path libraryFile(std::string_view name);

/// A library loaded at run time, unloaded with this object. After a failed load the object is
/// false and has no symbols.
class SharedLibrary {
public:
    SharedLibrary() = default;
    explicit SharedLibrary(const Path& file);
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary other) noexcept;
    ~SharedLibrary();

    explicit operator bool() const { return handle_ != nullptr; }

    /// The same for all objects that hold one loaded library.
    const void* identity() const { return handle_; }

    /// The loader's reason for a failed load.
    const std::string& error() const { return error_; }

    /// Null when the library does not export it: `find<int(const char*)>("name")`.
    template <typename Function>
    Function* find(const char* name) const {
        return reinterpret_cast<Function*>(address(name));
    }

private:
    void* address(const char* name) const;

    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace platform
