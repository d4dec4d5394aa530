#include "common/query.h"

#include "common/strings.h"

namespace Util::String {

int HexValue(std::string_view text) {
    int value = 0;
    for (const char raw : text.substr(0, 11)) {
        const char c = static_cast<char>(raw >= 'A' && raw <= 'Z' ? raw - 'A' + 'a' : raw);
        const int digit =
            c >= 'a' && c <= 'g' ? c - 'a' + 10 : (c >= '0' && c <= '9' ? c - '0' : 0);
        value = value * 16 + digit;
    }
    return value;
}

std::string UrlDecode(std::string_view text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%') {
            const auto byte = static_cast<char>(HexValue(text.substr(i + 1, 2)) & 0xFF);
            if (byte != 0) {
                decoded += byte;
            }
            i += std::min<size_t>(2, text.size() - i - 1);
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

size_t ParseQuery(std::string_view text, std::map<std::string, std::string>& entries) {
    entries.clear();
    if (text.empty()) {
        return 0;
    }
    for (const std::string& pair : Split(text, '&')) {
        const auto parts = Split(pair, '=');
        if (parts.size() == 2 && !parts[0].empty() && !parts[1].empty()) {
            entries.try_emplace(parts[0], UrlDecode(parts[1]));
        }
    }
    return entries.size();
}

}  // namespace Util::String
