#include "agent/core/http.h"

#include <algorithm>
#include <array>
#include <optional>

#include "common/strings.h"

namespace agent {
namespace {

// The value of each byte as a hexadecimal digit, or -1.
constexpr auto kHexDigits = [] {
    std::array<signed char, 256> digits{};
    digits.fill(-1);
    for (int c = 0; c < 10; ++c) {
        digits['0' + c] = static_cast<signed char>(c);
    }
    for (int c = 0; c < 6; ++c) {
        digits['a' + c] = digits['A' + c] = static_cast<signed char>(10 + c);
    }
    return digits;
}();

int hexDigit(char c) {
    return kHexDigits[static_cast<unsigned char>(c)];
}

// A "%" that starts no escape stands for itself. The text only shrinks, so it is decoded in place
// of a copy.
std::string percentDecode(std::string_view text, char plusMeans) {
    std::string decoded(text);
    char* out = decoded.data();
    const char* in = text.data();
    const char* const end = in + text.size();
    while (in != end) {
        const char c = *in++;
        const int high = c == '%' && end - in >= 2 ? hexDigit(in[0]) : -1;
        const int low = high >= 0 ? hexDigit(in[1]) : -1;
        if (low >= 0) {
            *out++ = static_cast<char>(high << 4 | low);
            in += 2;
        } else {
            *out++ = c == '+' ? plusMeans : c;
        }
    }
    decoded.resize(out - decoded.data());
    return decoded;
}

std::optional<std::string> findVariable(std::string_view form, std::string_view name) {
    while (!form.empty()) {
        const std::string_view pair = form.substr(0, form.find('&'));
        if (pair.starts_with(name) && pair.substr(name.size()).starts_with('=')) {
            return percentDecode(pair.substr(name.size() + 1), ' ');
        }
        form.remove_prefix(std::min(pair.size() + 1, form.size()));
    }
    return std::nullopt;
}

}  // namespace

std::string HttpRequest::uri() const {
    return percentDecode(std::string_view(target).substr(0, target.find('?')), '+');
}

std::string HttpRequest::getHeader(std::string_view name) const {
    const auto found = std::ranges::find_if(headers, [&](const auto& header) {
        return Util::String::EqualsNoCase(header.first, name);
    });
    return found == headers.end() ? std::string() : found->second;
}

std::string HttpRequest::getVar(std::string_view name) const {
    if (const auto mark = target.find('?'); mark != std::string::npos) {
        if (auto value = findVariable(std::string_view(target).substr(mark + 1), name)) {
            return std::move(*value);
        }
    }
    return findVariable(body, name).value_or("");
}

}  // namespace agent
