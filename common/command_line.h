// A program's arguments as a map from switches to their values. A switch starts with "/" or "-"
// and its case counts. A negative number is a value, and so is a path with a second "/".
#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

namespace Util {

class CmdLine {
public:
    /// `arguments` is the whole argument vector, the program's name first.
    static CmdLine Parse(std::span<const char* const> arguments);

    [[nodiscard]] bool Has(const std::string& name) const { return switches_.contains(name); }
    /// The switch's first value. Throws std::out_of_range when there is none.
    [[nodiscard]] const std::string& GetValue(const std::string& name) const;
    [[nodiscard]] std::string GetValueOrEmpty(const std::string& name) const;

private:
    std::map<std::string, std::vector<std::string>> switches_;
};

}  // namespace Util
