/*
 * Formats trace lines and byte dumps and hands them to the debug output. Trace tests the switch,
 * whereas writeLine does not, which lets SwitchOff still announce itself after clearing the flag.
 */
#include "keystead/support/debug_trace.h"

#include "platform/debug_output.h"

namespace keystead {
namespace {

constexpr size_t kLongestField = 63;
constexpr size_t kLongestLine = 2303;
constexpr size_t kBytesPerRow = 16;

std::string rowText(ByteView row) {
    std::string hex;
    std::string characters;
    for (const uint8_t byte : row) {
        hex += platform::printfFormat("%02x ", byte);
        characters += byte >= 0x20 && byte <= 0x7F ? static_cast<char>(byte) : '.';
    }
    // Each byte takes three characters, so a last row of 5 bytes has 15 and is padded to 48 to
    // keep the character column aligned.
    hex.resize(3 * kBytesPerRow, ' ');
    return platform::printfFormat("%08p - %s| %s", row.data(), hex, characters);
}

}  // namespace

void CDebugTrace::SwitchOn() {
    on_ = true;
    writeLine("log switch is ON.");
}

void CDebugTrace::SwitchOff() {
    on_ = false;
    writeLine("log switch is OFF.");
}

void CDebugTrace::Dump(std::string_view label, ByteView bytes) const {
    Trace("%s(%zu bytes) START------------------", label, bytes.size());
    // For 40 bytes the rows hold 16, 16 and 8; an empty view gives only the START and END lines.
    for (size_t start = 0; start < bytes.size(); start += kBytesPerRow) {
        Trace("%s", rowText(bytes.subspan(start, std::min(kBytesPerRow, bytes.size() - start))));
    }
    Trace("%s(%zu bytes) END  ------------------", label, bytes.size());
}

// A text of 100 characters is cut to 63 and returns 64.
int CDebugTrace::setField(std::string& field, std::string_view text) {
    field = text.substr(0, kLongestField);
    return static_cast<int>(field.size()) + 1;
}

void CDebugTrace::writeLine(std::string_view message) const {
    platform::writeDebugOutput(
        platform::printfFormat("[%s] %s %s %s", tag_, text2_, text3_, message)
            .substr(0, kLongestLine));
}

}  // namespace keystead
