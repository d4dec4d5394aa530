#pragma once

#include "controls/frame/debug_view.h"

namespace controls {

inline constexpr CDebugViewWin32 kInstallerTrace("TovInstaller.dll");

/// Writes the debug lines of one operation, behind that operation's name.
struct OperationTrace {
    template <typename... Arguments>
    void operator()(const char* pattern, const Arguments&... arguments) const {
        kInstallerTrace.trace(std::string(operation) + "(); " + pattern, arguments...);
    }

    const char* operation;
};

}  // namespace controls
