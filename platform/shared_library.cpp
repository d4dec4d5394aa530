/*
 * Turns a library's name into a path and loads a library at run time. ownLibrary() and
 * libraryFile() only choose the path; a SharedLibrary opens it and owns the handle. Moving passes
 * the handle on, so that one object alone closes it.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <utility>

#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace platform {

Path ownLibrary(std::string_view name) {
    // Without a folder find_last_of() gives npos, and npos + 1 is 0, which keeps the whole name.
    const Path file = toUtf8(name.substr(name.find_last_of("/\\") + 1));
    return childIgnoringCase(libFolder(), "lib" + file.stem().native() + ".so");
}

Path libraryFile(std::string_view name) {
    // Tested before the folder, so that a path ending in ".dll" also becomes the installation's
    // own library.
    if (toLower(name).ends_with(".dll")) {
        return ownLibrary(name);
    }
    if (name.find_first_of("/\\") != std::string_view::npos) {
        return nativePath(name);
    }
    const Path system = machinePath("/usr/lib");
    for (const Path& folder :
         {systemFolder(), machinePath("/usr/local/lib"), system / LIBRARY_ARCHITECTURE / "pkcs11",
          system / LIBRARY_ARCHITECTURE, system}) {
        Path file = nativePath(pathText(folder) + "/" + std::string(name));
        if (isFile(file)) {
            return file;
        }
    }
    return {};
}

SharedLibrary::SharedLibrary(const Path& file) {
    // To dlopen() the empty name means the running program.
    if (file.empty()) {
        error_ = "no library is named";
        return;
    }
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        error_ = dlerror();
    }
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

// The parameter takes the old handle away and closes it as it is destroyed.
SharedLibrary& SharedLibrary::operator=(SharedLibrary other) noexcept {
    std::swap(handle_, other.handle_);
    std::swap(error_, other.error_);
    return *this;
}

SharedLibrary::~SharedLibrary() {
    if (handle_) {
        dlclose(handle_);
    }
}

void* SharedLibrary::address(const char* name) const {
    // dlsym() may take a null handle as RTLD_DEFAULT and search the whole program.
    return handle_ ? dlsym(handle_, name) : nullptr;
}

}  // namespace platform
