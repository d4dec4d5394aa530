// Talks to the machine's service manager through its control program, "systemctl" unless the
// machine's settings name another. A machine without one runs no service.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/folders.h"

class SCManager {
public:
    static constexpr const char* kProcessManagerService = "jxQMSvc";

    SCManager();

    /// Whether the process manager service is running.
    [[nodiscard]] bool IsServiceRunning() const;

    /// Runs the control program with these arguments; true when it reports success in time.
    [[nodiscard]] bool control(std::vector<std::string> arguments) const;

    /// What the control program prints, trimmed; nothing when it fails.
    [[nodiscard]] std::optional<std::string> query(std::vector<std::string> arguments) const;

    /// Where the units of the machine's own services lie: the machine's [service] unitFolder.
    [[nodiscard]] const platform::Path& unitFolder() const { return unitFolder_; }

private:
    std::string program_;
    platform::Path unitFolder_;
};
