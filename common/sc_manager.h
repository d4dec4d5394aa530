// Talks to the machine's service manager through its control program, "systemctl" unless the
// machine's settings name another. A machine without one runs no service.
#pragma once

#include <string>
#include <vector>

class SCManager {
public:
    static constexpr const char* kProcessManagerService = "jxQMSvc";

    SCManager();

    /// Whether the process manager service is running.
    [[nodiscard]] bool IsServiceRunning() const;

    /// Runs the control program with these arguments; true when it reports success in time.
    [[nodiscard]] bool control(std::vector<std::string> arguments) const;

private:
    std::string program_;
};
