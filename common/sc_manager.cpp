#include "common/sc_manager.h"

#include "platform/process.h"
#include "platform/settings.h"

namespace {

constexpr std::chrono::seconds kControlLimit{30};

}  // namespace

SCManager::SCManager()
    : program_(platform::Settings::forMachine().path("service", "controlProgram", "systemctl")) {}

bool SCManager::IsServiceRunning() const {
    return control({"is-active", "--quiet", kProcessManagerService});
}

bool SCManager::control(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), program_);
    const auto result = platform::runProcess({.arguments = std::move(arguments)}, kControlLimit);
    return !result.error && result.exitCode == 0;
}
