#pragma once

#include <string_view>

namespace platform {

/// Whether anyone listens to the libraries' debug traces: ZEVRA_DEBUG is set.
bool isDebugOutputOn();

/// Writes one line of CP949 text to standard error, when anyone listens.
void writeDebugOutput(std::string_view line);

}  // namespace platform
