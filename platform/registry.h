#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/folders.h"

namespace platform {

/// A tree of keys ("Software\ZEVRA\TALVE") with named values, kept in an INI file "registry.ini"
/// with one section for each key. Names match in any case, and the empty value name, written "@",
/// is a key's default value. Texts are CP949. Every call reads the file anew; a change returns
/// false when the file cannot be written or a text holds a line break.
class Registry {
public:
    /// In dataFolder().
    static Registry forUser();

    /// In systemFolder().
    static Registry forMachine();

    /// Also true for a key that only has keys below it.
    bool hasKey(std::string_view key) const;

    std::optional<std::string> text(std::string_view key, std::string_view name = {}) const;

    /// A decimal value, or a hexadecimal one behind "0x".
    std::optional<uint32_t> number(std::string_view key, std::string_view name) const;

    bool createKey(std::string_view key) const;
    bool setText(std::string_view key, std::string_view name, std::string_view value) const;

    /// Removes the key with all below it. A key that is not there is no failure.
    bool removeKey(std::string_view key) const;

private:
    explicit Registry(Path file) : file_(std::move(file)) {}

    Path file_;
};

}  // namespace platform
