#include "agent/core/http.h"

#include <algorithm>
#include <optional>

#include "common/strings.h"

namespace agent {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char lower = static_cast<char>(c | 0x20);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// A "%" that starts no escape stands for itself. Runs without "%" or "+" are copied whole.
std::string percentDecode(std::string_view text, char plusMeans) {
    std::string decoded;
    decoded.reserve(text.size());
    const auto isSpecial = [](char c) { return c == '%' || c == '+'; };
    for (auto next = text.begin(); next != text.end();) {
        const auto special = std::find_if(next, text.end(), isSpecial);
        decoded.append(next, special);
        if (special == text.end()) {
            break;
        }
        next = special + 1;
        if (*special == '+') {
            decoded += plusMeans;
            continue;
        }
        const int high = text.end() - next >= 2 ? hexDigit(next[0]) : -1;
        const int low = high >= 0 ? hexDigit(next[1]) : -1;
        if (low >= 0) {
            decoded += static_cast<char>(high << 4 | low);
            next += 2;
        } else {
            decoded += '%';
        }
    }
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
