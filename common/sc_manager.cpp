#include "common/sc_manager.h"

#include "common/strings.h"
#include "platform/process.h"
#include "platform/settings.h"

namespace {

constexpr std::chrono::seconds kControlLimit{30};

}  // namespace

SCManager::SCManager() {
    const auto settings = platform::Settings::forMachine();
    program_ = settings.path("service", "controlProgram", "systemctl");
    unitFolder_ =
        settings.path("service", "unitFolder", platform::machinePath("/etc/systemd/system"));
}

bool SCManager::IsServiceRunning() const {
    return control({"is-active", "--quiet", kProcessManagerService});
}

bool SCManager::control(std::vector<std::string> arguments) const {
    return query(std::move(arguments)).has_value();
}

std::optional<std::string> SCManager::query(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), program_);
    const auto result = platform::runProcess({.arguments = std::move(arguments)}, kControlLimit);
    if (result.error || result.exitCode != 0) {
        return std::nullopt;
    }
    return Util::String::Trim(result.output);
}
