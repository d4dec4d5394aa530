#include "common/service_control.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/folders.h"

namespace ServiceUtil {
namespace {

using namespace std::chrono_literals;

constexpr auto kPause = 1000ms;
constexpr auto kLimit = 10000ms;

bool isStopped(const SCManager& manager, const std::string& unit) {
    const auto state = manager.query({"show", "--property=ActiveState", "--value", unit});
    return state == "inactive" || state == "failed";
}

bool isUnitNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view(":-_.@\\").find(c) != std::string_view::npos;
}

}  // namespace

std::string UnitName(const std::string& service) {
    if (service.empty() || service.starts_with('.') ||
        !std::ranges::all_of(service, isUnitNameCharacter)) {
        return {};
    }
    return service.find('.') == std::string::npos ? service + ".service" : service;
}

bool WaitStopped(const SCManager& manager, const std::string& service) {
    const std::string unit = UnitName(service);
    if (unit.empty()) {
        return false;
    }
    if (isStopped(manager, unit)) {
        return true;
    }
    const auto start = std::chrono::steady_clock::now();
    while (true) {
        std::this_thread::sleep_for(kPause);
        if (isStopped(manager, unit)) {
            return true;
        }
        if (std::chrono::steady_clock::now() - start > kLimit) {
            return false;
        }
    }
}

bool Stop(const SCManager& manager, const std::string& service) {
    const std::string unit = UnitName(service);
    if (unit.empty() || !manager.control({"stop", "--no-block", unit})) {
        return false;
    }
    if (!WaitStopped(manager, service)) {
        static_cast<void>(manager.control({"stop", "--no-block", unit}));
        return WaitStopped(manager, service);
    }
    return true;
}

bool Delete(const SCManager& manager, const std::string& service) {
    static_cast<void>(Stop(manager, service));
    const std::string unit = UnitName(service);
    // A unit name is one file name: its "\" is systemd's escape, never a separator.
    const platform::Path file = manager.unitFolder() / unit;
    std::error_code error;
    if (unit.empty() || !std::filesystem::is_regular_file(file, error)) {
        return false;
    }
    static_cast<void>(manager.control({"disable", unit}));
    const bool removed = std::filesystem::remove(file, error);
    static_cast<void>(manager.control({"daemon-reload"}));
    return removed;
}

bool Start(const SCManager& manager, const std::string& service) {
    const std::string unit = UnitName(service);
    if (unit.empty() || !isStopped(manager, unit)) {
        return false;
    }
    return manager.control({"start", "--no-block", unit});
}

}  // namespace ServiceUtil
