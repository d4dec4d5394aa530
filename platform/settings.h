#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini.h"

namespace platform {

/// What a deployment may change, read from "zevra.conf" when the object is made. docs/settings.md
/// lists every setting. Texts are CP949.
class Settings {
public:
    /// The file in systemFolder() alone: for whatever an ordinary user must not decide.
    static Settings forMachine();

    /// The file in dataFolder(), and for what it leaves out the machine's.
    static Settings forUser();

    std::optional<std::string> find(std::string_view section, std::string_view key) const;

    std::string text(std::string_view section, std::string_view key,
                     std::string_view fallback = {}) const;

    /// The fallback also for a value that is no decimal number.
    int64_t number(std::string_view section, std::string_view key, int64_t fallback) const;

    Path path(std::string_view section, std::string_view key, const Path& fallback = {}) const;

    /// The items between ";", trimmed, without the empty ones.
    std::vector<std::string> list(std::string_view section, std::string_view key) const;

private:
    std::vector<IniFile> files_;
};

}  // namespace platform
