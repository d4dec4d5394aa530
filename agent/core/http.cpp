#include "agent/core/http.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "common/strings.h"

namespace agent {
namespace {

std::optional<char> escapedByte(std::string_view digits) {
    unsigned char value = 0;
    const char* end = digits.data() + digits.size();
    if (digits.size() != 2 || std::from_chars(digits.data(), end, value, 16).ptr != end) {
        return std::nullopt;
    }
    return static_cast<char>(value);
}

// A "%" that starts no escape stands for itself. The text only shrinks, so it is decoded in place
// of a copy.
std::string percentDecode(std::string_view text, char plusMeans) {
    std::string decoded(text);
    char* out = decoded.data();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = text[i] == '%' ? escapedByte(text.substr(i + 1, 2)) : std::nullopt;
        if (byte) {
            *out++ = *byte;
            i += 2;
        } else {
            *out++ = text[i] == '+' ? plusMeans : text[i];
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
