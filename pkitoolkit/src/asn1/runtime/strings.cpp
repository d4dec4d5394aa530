#include "pkitoolkit/src/asn1/runtime/strings.h"

#include <algorithm>

#include "pkitoolkit/src/asn1/runtime/contents.h"

namespace {

uint8_t maskOfBit(size_t number) {
    return static_cast<uint8_t>(0x80U >> (number % 8));
}

}  // namespace

OssHugeInt::OssHugeInt(int64_t value) {
    uint8_t contents[sizeof value];
    for (size_t i = 0; i < sizeof contents; ++i) {
        contents[sizeof contents - 1 - i] = static_cast<uint8_t>(value >> (8 * i));
    }
    set(asn1::shortestInteger(contents));
}

OssHugeInt OssHugeInt::fromUnsigned(platform::ByteView magnitude) {
    platform::SecretBytes contents(magnitude.size() + 1);
    std::copy(magnitude.begin(), magnitude.end(), contents.begin() + 1);
    return OssHugeInt(asn1::shortestInteger(contents));
}

OssBitString OssBitString::withBits(std::initializer_list<size_t> numbers) {
    OssBitString bits;
    for (const size_t number : numbers) {
        bits.setBit(number);
    }
    return bits;
}

void OssBitString::set(size_t bitCount, const void* bytes) {
    octets_.set((bitCount + 7) / 8, bytes);
    unusedBits_ = static_cast<uint8_t>(octets_.length() * 8 - bitCount);
    if (uint8_t* buffer = octets_.get_buffer()) {
        buffer[octets_.length() - 1] &= static_cast<uint8_t>(0xFFU << unusedBits_);
    }
}

bool OssBitString::bit(size_t number) const {
    return number < length() && (bytes()[number / 8] & maskOfBit(number)) != 0;
}

void OssBitString::setBit(size_t number) {
    const size_t bitCount = std::max(length(), number + 1);
    platform::SecretBytes changed = platform::toSecret(bytes());
    changed.resize((bitCount + 7) / 8);
    changed[number / 8] |= maskOfBit(number);
    set(bitCount, changed.data());
}
