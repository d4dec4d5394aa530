/*
 * Reads paths, headers and form variables out of a request on demand, keeping the target and body
 * encoded until then. A variable is first located in the raw form and only then decoded, so an
 * escaped "&" or "=" inside a value cannot split it. The query is searched before the body.
 */
#include "agent/core/http.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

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
    // A plain char may be negative, and bytes from 0x80 up would then index before the table.
    return kHexDigits[static_cast<unsigned char>(c)];
}

// A "%" that starts no escape stands for itself. The text only shrinks, so the part [from, to) of
// `text` is decoded in place, into the start of `text`, which then holds the decoded part alone.
void percentDecodeInPlace(std::string& text, std::size_t from, std::size_t to, char plusMeans) {
    char* const start = text.data();
    char* out = start;
    const char* in = start + from;
    const char* const end = start + to;
    while (in != end) {
        const char c = *in++;
        // Both digits must lie before the end: "%41" gives 4 and 1, hence "A", while "%4" at the
        // end and "%4z" stay as they are. Decoded bytes are not read again, so "%2B" gives a plus
        // sign whatever plusMeans is.
        const int high = c == '%' && end - in >= 2 ? hexDigit(in[0]) : -1;
        const int low = high >= 0 ? hexDigit(in[1]) : -1;
        if (low >= 0) {
            *out++ = static_cast<char>(high << 4 | low);
            in += 2;
        } else {
            *out++ = c == '+' ? plusMeans : c;
        }
    }
    text.resize(static_cast<std::size_t>(out - start));
}

std::string percentDecode(std::string_view text, char plusMeans) {
    std::string decoded(text);
    percentDecodeInPlace(decoded, 0, decoded.size(), plusMeans);
    return decoded;
}

// Where the value of a variable lies in a form.
std::optional<std::pair<std::size_t, std::size_t>> findVariable(std::string_view form,
                                                                std::string_view name) {
    for (std::size_t at = 0; at < form.size();) {
        // Without a further "&" the count is huge, and substr cuts it to the rest of the form.
        const std::string_view pair = form.substr(at, form.find('&', at) - at);
        // The name is compared undecoded and must be followed by "=", so "a" does not match
        // "ab=1". In "a=1&bc=2" the value of "bc" is [7, 8).
        if (pair.starts_with(name) && pair.substr(name.size()).starts_with('=')) {
            return std::pair(at + name.size() + 1, at + pair.size());
        }
        // After the last pair this passes the end, which stops the loop.
        at += pair.size() + 1;
    }
    return std::nullopt;
}

std::optional<std::string> readVariable(std::string_view form, std::string_view name) {
    const auto found = findVariable(form, name);
    if (!found) {
        return std::nullopt;
    }
    return percentDecode(form.substr(found->first, found->second - found->first), ' ');
}

}  // namespace

std::string HttpRequest::uri() const {
    // A plus sign means a space only in form data, so in a path it stays.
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
        // A variable present in the query wins even when its value is empty.
        if (auto value = readVariable(std::string_view(target).substr(mark + 1), name)) {
            return std::move(*value);
        }
    }
    return readVariable(body, name).value_or("");
}

std::string HttpRequest::takeVar(std::string_view name) {
    if (const auto mark = target.find('?'); mark != std::string::npos) {
        if (auto value = readVariable(std::string_view(target).substr(mark + 1), name)) {
            return std::move(*value);
        }
    }
    const auto found = findVariable(body, name);
    if (!found) {
        return {};
    }
    // Overwrites the body from its start, so its other variables are lost; read them before. A
    // value found in the query, or a missing name, leaves the body whole.
    percentDecodeInPlace(body, found->first, found->second, ' ');
    return std::exchange(body, {});
}

}  // namespace agent
