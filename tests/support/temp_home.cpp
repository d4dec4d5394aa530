/*
 * Gives each test its own folder, environment and working folder, and puts the previous state back
 * on destruction. Objects for the same variable must end in reverse order of creation.
 */
#include "tests/support/temp_home.h"

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace test {

TempFolder::TempFolder() {
    std::string name = fs::temp_directory_path() / "zevra-test-XXXXXX";
    // mkdtemp creates the folder and replaces the X's in name itself.
    if (!mkdtemp(name.data())) {
        throw std::system_error(errno, std::generic_category(), name);
    }
    path_ = name;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

ScopedVariable::ScopedVariable(std::string name, const std::string& value)
    : name_(std::move(name)) {
    if (const char* previous = std::getenv(name_.c_str())) {
        // Tells an unset variable from an empty one, so the destructor knows whether to restore or
        // remove it.
        wasSet_ = true;
        previous_ = previous;
    }
    setenv(name_.c_str(), value.c_str(), 1);
}

ScopedVariable::~ScopedVariable() {
    if (wasSet_) {
        setenv(name_.c_str(), previous_.c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

TempHome::TempHome()
    : variable_("ZEVRA_HOME", folder_.path()),
      configuration_("XDG_CONFIG_HOME", (folder_.path() / "home/.config").string()),
      cache_("XDG_CACHE_HOME", (folder_.path() / "home/.cache").string()),
      previousWorkingFolder_(fs::current_path()) {
    fs::current_path(folder_.path());
}

TempHome::~TempHome() {
    std::error_code ignored;
    // Runs before folder_ is destroyed, so the process has left the folder by the time it is
    // removed.
    fs::current_path(previousWorkingFolder_, ignored);
}

fs::path home() {
    return std::getenv("ZEVRA_HOME");
}

}  // namespace test
