#include "service/service_unit.h"

#include "common/service_control.h"
#include "common/strings.h"
#include "common/trace_log.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace ServiceUtil {
namespace {

// Stopping the service must leave the agents that it started running, as they belong to users.
constexpr const char* kUnit = R"([Unit]
Description=%s
After=systemd-logind.service

[Service]
Type=notify
ExecStart=%s
KillMode=process
Restart=on-failure

[Install]
WantedBy=multi-user.target
)";

std::string quotedProgram() {
    return "\"" + platform::programFile().string() + "\"";
}

std::string newUnit() {
    std::string text = kUnit;
    text.replace(text.find("%s"), 2, kDisplayName);
    text.replace(text.find("%s"), 2, quotedProgram());
    return text;
}

std::string rewrittenUnit(const std::string& old) {
    std::string text;
    for (const std::string& line : Util::String::SplitByString(old, "\n")) {
        if (line.starts_with("ExecStart=")) {
            text += "ExecStart=" + quotedProgram() + "\n";
        } else if (line.starts_with("Description=")) {
            text += std::string("Description=") + kDisplayName + "\n";
        } else {
            text += line + "\n";
        }
    }
    return text;
}

std::error_code controlFailure() {
    return make_error_code(std::errc::operation_not_permitted);
}

}  // namespace

std::error_code Create(const SCManager& manager) {
    const std::string unit = UnitName(SCManager::kProcessManagerService);
    const platform::Path file = manager.unitFolder() / unit;
    const auto old = platform::readUtf8File(file);
    const std::string text = old ? rewrittenUnit(*old) : newUnit();
    if (const auto error = platform::writeFile(file, platform::asBytes(text))) {
        return error;
    }
    // Without a running service manager (an image, a root) there is nothing to reload, but the
    // unit is enabled all the same, on its files, for the next boot. A set-up that runs again
    // enables a unit that an earlier one could not.
    if (!manager.control({"daemon-reload"})) {
        TraceLog("service") << "The service manager did not reload; enabling " << unit
                            << " offline";
    }
    if (!manager.control({"enable", unit})) {
        return controlFailure();
    }
    return {};
}

}  // namespace ServiceUtil
