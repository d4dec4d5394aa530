#pragma once

#include <filesystem>
#include <string>

namespace test {

/// A fresh folder under the system's temporary folder, removed with all that it holds.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// Sets an environment variable while it lives.
class ScopedVariable {
public:
    ScopedVariable(std::string name, const std::string& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    bool wasSet_ = false;
    std::string previous_;
};

/// A fresh folder that is ZEVRA_HOME and the working folder while it lives. Every test runs in one,
/// so a test may write to relative paths and hand them to commands.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

private:
    TempFolder folder_;
    ScopedVariable variable_;
    // Qt and the browsers keep their settings there, which is the user's own folder otherwise.
    ScopedVariable configuration_;
    ScopedVariable cache_;
    std::filesystem::path previousWorkingFolder_;
};

/// The running test's ZEVRA_HOME.
std::filesystem::path home();

}  // namespace test
