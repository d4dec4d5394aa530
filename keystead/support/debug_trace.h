// The library's trace for developers, written to platform/debug_output.h. Each line begins with the
// tag and the two further texts. What is too long is cut.
#pragma once

#include <string>
#include <string_view>

#include "keystead/kit/byte_string.h"
#include "platform/format.h"

namespace keystead {

class CDebugTrace {
public:
    void SwitchOn();
    void SwitchOff();

    // Each returns the length that it kept, plus one.
    int SetTag(std::string_view text) { return setField(tag_, text); }
    int SetText2(std::string_view text) { return setField(text2_, text); }
    int SetText3(std::string_view text) { return setField(text3_, text); }

    template <class... Values>
    void Trace(const std::string& pattern, const Values&... values) const {
        if (on_) {
            writeLine(platform::printfFormat(pattern, values...));
        }
    }

    // Never for keys or passwords.
    void Dump(std::string_view label, ByteView bytes) const;

private:
    static int setField(std::string& field, std::string_view text);
    void writeLine(std::string_view message) const;

    bool on_ = true;
    std::string tag_;
    std::string text2_;
    std::string text3_;
};

inline CDebugTrace debugTrace;

}  // namespace keystead
