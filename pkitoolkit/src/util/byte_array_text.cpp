// The hexadecimal and Base64 forms of ByteArray.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "pkitoolkit/src/util/byte_array.h"
#include "pkitoolkit/src/util/file_util.h"
#include "platform/code_page.h"

namespace {

constinit const pkitoolkit::Logger kLog{"ByteArray"};

constexpr std::string_view kUpperDigits = "0123456789ABCDEF";
constexpr std::string_view kLowerDigits = "0123456789abcdef";
constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

ByteArray hexText(const ByteArray& bytes, std::string_view digits) {
    ByteArray text;
    text.resize(2 * bytes.length());
    char* next = text.charData();
    for (const unsigned char byte : bytes) {
        *next++ = digits[byte >> 4];
        *next++ = digits[byte & 0x0F];
    }
    return text;
}

std::optional<unsigned> digitValue(char digit) {
    const size_t value = std::min(kUpperDigits.find(digit), kLowerDigits.find(digit));
    return value == std::string_view::npos ? std::nullopt : std::optional<unsigned>(value);
}

// Reads two digits a byte. From the first pair that begins with no digit, the last byte repeats.
ByteArray hexValue(std::string_view text) {
    ByteArray bytes;
    bytes.resize(static_cast<unsigned>((text.size() + 1) / 2));
    unsigned value = 0;
    for (unsigned index = 0; index < bytes.length(); ++index) {
        if (const auto high = digitValue(text.front())) {
            const auto low = text.size() > 1 ? digitValue(text[1]) : std::nullopt;
            value = low ? *high << 4 | *low : *high;
            text.remove_prefix(std::min<size_t>(2, text.size()));
        }
        bytes.set(index, value);
    }
    return bytes;
}

// The 24 bits of four characters. Padding may stand in the last two places, where it counts as 0.
std::optional<uint32_t> base64Group(std::string_view group) {
    uint32_t bits = 0;
    for (size_t place = 0; place < group.size(); ++place) {
        const bool padding = place >= 2 && group[place] == '=';
        const size_t value = padding ? 0 : kBase64Alphabet.find(group[place]);
        if (value == std::string_view::npos) {
            return std::nullopt;
        }
        bits = bits << 6 | static_cast<uint32_t>(value);
    }
    return bits;
}

ByteArray withoutWhiteSpace(ByteArray text) {
    const char* end = std::remove_if(text.charData(), text.charData() + text.size(), [](char c) {
        return kWhiteSpace.find(c) != std::string_view::npos;
    });
    text.resize(static_cast<unsigned>(end - text.charData()));
    return text;
}

}  // namespace

const char* ByteArray::toHexString() {
    if (isEmpty()) {
        kLog.debug("변환할 데이터가 없습니다. : return NULL"_ko);
        return "";
    }
    const ByteArray hex = hexText(*this, kUpperDigits);
    setStringData(hex.charData(), static_cast<int>(hex.length()));
    return strData();
}

void ByteArray::fromHexString(const char* hex) {
    if (hex == nullptr) {
        kLog.debug("입력한 데이터(hexStr)가 없습니다. : return"_ko);
        return;
    }
    std::string_view digits = hex;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        digits.remove_prefix(2);
    }
    const ByteArray pairs = ByteArray(digits.size() % 2 == 0 ? "" : "0") + ByteArray(digits);
    assign(hexValue(pairs.text()));
}

void ByteArray::bin2str(const ByteArray& in, ByteArray* out) {
    if (in.isEmpty() || out == nullptr) {
        kLog.debug("입력한 데이터(in)가 없거나, 할당받을 ByteArray가 NULL입니다. : return"_ko);
        return;
    }
    *out = hexText(in, kLowerDigits);
}

void ByteArray::str2bin(const ByteArray& in, ByteArray* out) {
    if (in.isEmpty() || out == nullptr) {
        kLog.debug("입력한 데이터(in)가 없거나, 할당받을 ByteArray가 NULL입니다. : return"_ko);
        return;
    }
    *out = hexValue(in.text());
}

bool ByteArray::Base64Encode(const char* bytes, unsigned int count, ByteArray* out) {
    return Base64Encode(ByteArray(bytes, count), out);
}

bool ByteArray::Base64Encode(const ByteArray& in, ByteArray* out) {
    if (out == nullptr) {
        return false;
    }
    *out = ByteArray(platform::toBase64(in));
    return true;
}

bool ByteArray::Base64Encode(const char* path, ByteArray* out) {
    ByteArray content;
    FileUtil::load(path, &content);
    return Base64Encode(content, out);
}

bool ByteArray::Base64Decode(const ByteArray& in, ByteArray* out) {
    const ByteArray compact = withoutWhiteSpace(in);
    const std::string_view text = compact.text();
    if (out == nullptr || text.size() % 4 != 0) {
        return false;
    }
    if (text.empty()) {
        return true;
    }
    ByteArray bytes;
    bytes.resize(compact.length() / 4 * 3);
    unsigned char* next = bytes.data();
    for (size_t start = 0; start < text.size(); start += 4) {
        const auto bits = base64Group(text.substr(start, 4));
        if (!bits) {
            out->clear();
            return false;
        }
        for (const int shift : {16, 8, 0}) {
            *next++ = static_cast<unsigned char>(*bits >> shift);
        }
    }
    const unsigned padding = text[text.size() - 2] == '=' ? 2 : text.back() == '=' ? 1 : 0;
    bytes.resize(bytes.length() - padding);
    *out = std::move(bytes);
    return true;
}
