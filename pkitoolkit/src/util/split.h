// Splits a text at a separator, dropping the empty parts.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace pkitoolkit {

inline std::vector<std::string> nonEmptyParts(std::string_view text, char separator) {
    std::vector<std::string> parts;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) {
            parts.emplace_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

}  // namespace pkitoolkit
