#pragma once

#include <string>

#include "platform/bytes.h"
#include "platform/debug_output.h"
#include "platform/format.h"

namespace controls {

/// A control library's lines in the debug output, each beginning with the library's name.
class CDebugViewWin32 {
public:
    explicit constexpr CDebugViewWin32(const char* moduleName) : moduleName_(moduleName) {}

    template <typename... Arguments>
    void trace(const std::string& pattern, const Arguments&... arguments) const {
        if (platform::isDebugOutputOn()) {
            write(platform::printfFormat(pattern, arguments...));
        }
    }

    void hexDump(const char* label, platform::ByteView data) const;

private:
    void write(const std::string& message) const;

    const char* moduleName_;
};

}  // namespace controls
