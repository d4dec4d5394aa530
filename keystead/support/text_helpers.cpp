/*
 * Cuts, searches, encodes and cleans byte strings for the rest of the manager. Positions and
 * counts are signed integers that are clamped rather than rejected, so out-of-range values give
 * shorter or empty results. Searches report a miss as -1, as the text "NULL" or as a result of 1,
 * depending on the function. Only RemoveChar() and what builds on it step through whole multi-byte
 * characters; the other cuts count bytes.
 */
#include "keystead/support/text_helpers.h"

#include "platform/code_page.h"
#include "platform/format.h"

namespace keystead {
namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr const char* kMissingValue = "NULL";

// Clamps to 0..size: for "abc", -1 gives 0 and 5 gives 3. The negative case must go before the
// cast, which would turn it into a huge number.
size_t within(std::string_view source, int count) {
    return std::min(static_cast<size_t>(std::max(count, 0)), source.size());
}

// Labels are tried in order and must be in small letters, since they are sought in a lowered copy.
// The value is cut from dn itself and keeps its case, which relies on lowering to leave byte
// positions unchanged. 0 means that value was set; on 1 it is untouched.
int fieldOfDn(std::string_view dn, std::initializer_list<std::string_view> labels,
              std::string& value) {
    const std::string lowered = platform::toLower(dn);
    for (const std::string_view label : labels) {
        if (const size_t found = lowered.find(label); found != kNone) {
            const std::string_view rest = dn.substr(found + label.size());
            const size_t comma = rest.find(',');
            if (comma == kNone) {
                return 1;
            }
            value = rest.substr(0, comma);
            return 0;
        }
    }
    return 1;
}

}  // namespace

int StrToLower(std::string& text) {
    text = platform::toLower(text);
    return static_cast<int>(text.size());
}

int StrToUpper(std::string& text) {
    text = platform::toUpper(text);
    return static_cast<int>(text.size());
}

std::string LeftString(std::string_view source, int count) {
    return MidString(source, 0, count);
}

std::string MidString(std::string_view source, int position, int count) {
    // The clamped position keeps substr() from throwing when it lies beyond the end.
    return std::string(source.substr(within(source, position), within(source, count)));
}

std::string RightString(std::string_view source, int count) {
    return std::string(source.substr(source.size() - within(source, count)));
}

int FindFrom(std::string_view source, std::string_view pattern, int offset) {
    const size_t found = source.find(pattern, static_cast<size_t>(std::max(offset, 0)));
    return found == kNone ? -1 : static_cast<int>(found);
}

// With "=" as separator, "a=b" gives 1 and position 2, just after the match, while "a=b=c" gives 2
// and position 3, the last match itself. Without a match position is -1. The search resumes one
// byte further on, so overlapping matches count too.
int CountToken(std::string_view source, std::string_view separator, int& position) {
    int count = 0;
    position = -1;
    for (int found = FindFrom(source, separator, 0); found >= 0;
         found = FindFrom(source, separator, found + 1)) {
        position = found;
        ++count;
    }
    if (count == 1) {
        ++position;
    }
    return count;
}

std::string URLEncode(std::string_view bytes) {
    constexpr std::string_view kKept =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-./:=@\\_";
    std::string encoded;
    for (const char byte : bytes) {
        if (kKept.find(byte) != kNone) {
            encoded += byte;
        } else {
            // The cast keeps bytes above 0x7F from turning negative: 0xB0 becomes "%B0". "%" is
            // not among the kept characters, so encoding a text twice changes it again.
            encoded += platform::printfFormat("%%%02X", static_cast<uint8_t>(byte));
        }
    }
    return encoded;
}

void URLEncodeInPlace(ByteString& text) {
    // Source and result may be the same object, because the encoded text is complete before it is
    // assigned.
    URLEncodeTo(text, text);
}

void URLEncodeTo(const ByteString& source, ByteString& result) {
    result = URLEncode(source.text());
}

std::string GetUrlValue(std::string_view source, std::string_view key) {
    if (!key.starts_with("site=")) {
        return GetUrlValueTo(source, key, ";");
    }
    // A "site=" key is not looked up at all: the answer is whatever stands before the first "?".
    const size_t query = source.find('?');
    return std::string(query == kNone ? kMissingValue : source.substr(0, query));
}

std::string GetUrlValueTo(std::string_view source, std::string_view key, std::string_view endMark) {
    const size_t found = source.find(key);
    if (found == kNone) {
        return kMissingValue;
    }
    const std::string_view rest = source.substr(found + key.size());
    // Without an end mark the value runs to the end: "b=" in "a=1;b=2" gives "2".
    return std::string(rest.substr(0, rest.find(endMark)));
}

void RemoveChar(std::string& text, char character) {
    std::string kept;
    for (std::string_view rest = text; !rest.empty();) {
        const size_t size = platform::ansiCharacterSize(rest);
        // The second byte of a double-byte character can equal the character sought, so only
        // single-byte characters are compared.
        if (size > 1 || rest.front() != character) {
            kept += rest.substr(0, size);
        }
        rest.remove_prefix(size);
    }
    text = kept;
}

std::string RemoveCharString(std::string_view source, char character) {
    std::string result(source);
    RemoveChar(result, character);
    // One leading occurrence survives: "--a-b" without "-" becomes "-ab".
    return source.starts_with(character) ? character + result : result;
}

void WipeCString(std::string& text) {
    // The string keeps its length; only its bytes are overwritten.
    platform::wipe(text.data(), text.size());
}

int GetCNFromDN(std::string_view dn, std::string& value) {
    return fieldOfDn(dn, {"cn=", "ou="}, value);
}

int GetOFromDN(std::string_view dn, std::string& value) {
    return fieldOfDn(dn, {"o="}, value);
}

int GetHSMDriverType(std::string_view driverPath) {
    // Without a separator, npos + 1 is 0 and the whole path is taken as the file name.
    const std::string name =
        platform::toLower(driverPath.substr(driverPath.find_last_of("/\\") + 1));
    return name.starts_with("ellipk") || name.starts_with("xecurehsm") ? 2 : 1;
}

}  // namespace keystead
