/*
 * Writes prefixed lines to the debug output and dumps memory as rows of hex digits beside their
 * characters, each row going through write().
 */
#include "controls/frame/debug_view.h"

#include <algorithm>

namespace controls {
namespace {

constexpr size_t kLongestLine = 2303;
constexpr size_t kBytesPerRow = 16;

std::string dumpRow(platform::ByteView row) {
    std::string digits;
    std::string characters;
    for (const uint8_t byte : row) {
        digits += platform::printfFormat("%02x ", byte);
        characters += byte >= 0x20 && byte <= 0x7F ? static_cast<char>(byte) : '.';
    }
    // A short last row is padded to 48 columns, so its characters line up with those above.
    digits.resize(3 * kBytesPerRow, ' ');
    return platform::printfFormat("%p - %s| %s", static_cast<const void*>(row.data()), digits,
                                  characters);
}

}  // namespace

void CDebugViewWin32::write(const std::string& message) const {
    // The message is appended, not formatted, so a percent sign in it stays as it is.
    const auto line = platform::printfFormat("[%s] %s %s ", "Quillmark", moduleName_, "") + message;
    platform::writeDebugOutput(line.substr(0, kLongestLine));
}

void CDebugViewWin32::hexDump(const char* label, platform::ByteView data) const {
    if (!platform::isDebugOutputOn()) {
        return;
    }
    const int size = static_cast<int>(data.size());
    trace("%s(%d bytes) START------------------", label, size);
    // 40 bytes give rows at 0, 16 and 32, the last of 8 bytes; empty data gives only the START and
    // END lines.
    for (size_t start = 0; start < data.size(); start += kBytesPerRow) {
        write(dumpRow(data.subspan(start, std::min(kBytesPerRow, data.size() - start))));
    }
    trace("%s(%d bytes) END  ------------------", label, size);
}

}  // namespace controls
