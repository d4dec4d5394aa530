/*
 * Turns pointer-and-length pairs, the module's number records and DER integers into one another,
 * with numbers passing through `OssHugeInt` in both directions.
 */
#include "pkitoolkit/src/crypto/conversions.h"

#include <algorithm>

#include "pkitoolkit/src/util/util.h"

namespace pkitoolkit {

platform::ByteView viewOf(const unsigned char* data, int length) {
    return {data, data != nullptr && length > 0 ? static_cast<size_t>(length) : 0};
}

ByteArray arrayOf(const unsigned char* data, int length) {
    return ByteArray(viewOf(data, length));
}

void loadNumber(_KLongInteger& out, platform::ByteView bytes) {
    const OssHugeInt number(bytes);
    Util::HugeIntToLongInt(&out, &number);
}

OssHugeInt integerOf(const _KLongInteger& number) {
    OssHugeInt wholeWords;
    Util::LongIntToHugeInt(&wholeWords, &number);
    return OssHugeInt::fromUnsigned(wholeWords.bytes());
}

std::optional<ByteArray> toWidth(platform::ByteView number, size_t width) {
    // Only leading zeros may go, so the value never changes: 00 01 02 fits a width of 2 as 01 02,
    // while 01 02 03 gives nothing.
    while (number.size() > width && number[0] == 0) {
        number = number.subspan(1);
    }
    if (number.size() > width) {
        return std::nullopt;
    }
    ByteArray padded;
    // This subtraction cannot wrap, because longer numbers have already returned.
    padded.resize(static_cast<unsigned>(width - number.size()));
    return padded + ByteArray(number);
}

void appendHexLine(ByteArray& text, const char* label, platform::ByteView bytes,
                   const char* lineEnd) {
    text.append(label);
    text.append(ByteArray(bytes).toHexString());
    text.append(lineEnd);
}

}  // namespace pkitoolkit
