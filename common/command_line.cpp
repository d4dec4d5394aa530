/*
 * Sorts arguments into switches and the values that follow them. Switches keep their leading "-"
 * or "/" as part of the name, so lookups must include it.
 */
#include "common/command_line.h"

#include <string_view>

namespace Util {
namespace {

bool isSwitch(std::string_view argument) {
    // "-5" and a lone "-" are values. "/quiet" is a switch, but "/usr/bin" is not, because of its
    // second "/".
    if (argument.size() < 2 || (argument[1] >= '0' && argument[1] <= '9')) {
        return false;
    }
    return argument[0] == '-' ||
           (argument[0] == '/' && argument.find('/', 1) == std::string_view::npos);
}

}  // namespace

CmdLine CmdLine::Parse(std::span<const char* const> arguments) {
    CmdLine line;
    std::vector<std::string>* current = nullptr;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const char* argument = arguments[i];
        if (isSwitch(argument)) {
            std::vector<std::string> values;
            if (i + 1 < arguments.size() && !isSwitch(arguments[i + 1])) {
                // An empty argument right after a switch is consumed but not stored, so the switch
                // is present without a value.
                if (const std::string value = arguments[++i]; !value.empty()) {
                    values.push_back(value);
                }
            }
            // A repeated switch keeps its first entry.
            current = &line.switches_.try_emplace(argument, std::move(values)).first->second;
        } else if (current != nullptr) {
            current->emplace_back(argument);
        }
    }
    return line;
}

const std::string& CmdLine::GetValue(const std::string& name) const {
    // Both lookups throw, for a missing switch and for one without values.
    return switches_.at(name).at(0);
}

std::string CmdLine::GetValueOrEmpty(const std::string& name) const {
    const auto found = switches_.find(name);
    return found == switches_.end() || found->second.empty() ? "" : found->second.front();
}

}  // namespace Util
