// For getters that return a pointer to a text that their object keeps.
#pragma once

#include <string>
#include <string_view>

namespace pkitoolkit {

// An unchanged text keeps its address, so that the toolkit's own calls of a getter do not take away
// a text that its caller still reads.
inline const char* hold(std::string& buffer, std::string_view text) {
    if (buffer != text) {
        buffer = text;
    }
    return buffer.c_str();
}

}  // namespace pkitoolkit
