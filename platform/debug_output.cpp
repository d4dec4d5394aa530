#include "platform/debug_output.h"

#include <cstdio>
#include <cstdlib>

#include "platform/code_page.h"

namespace platform {

bool isDebugOutputOn() {
    return secure_getenv("ZEVRA_DEBUG") != nullptr;
}

void writeDebugOutput(std::string_view line) {
    if (isDebugOutputOn()) {
        std::fprintf(stderr, "%s\n", toUtf8(line).c_str());
    }
}

}  // namespace platform
