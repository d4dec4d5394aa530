/*
 * Converts between big-endian byte strings and records whose 32-bit words run from the least
 * significant up. Both directions count bytes from the low end, with byte i in word i / 4 at bit 8
 * * (i % 4).
 */
#include "cryptomodule/front/numbers.h"

#include <algorithm>

#include "cryptomodule/front/failure.h"

namespace zevra_crypt::numbers {
namespace {

constexpr size_t kWordBytes = 4;

// Out is the final container, so a secret is never built in a plain buffer. Words {0x01020304, 5}
// give 00 00 00 05 01 02 03 04, and three zeros are dropped.
template <typename Out>
Out magnitudeOf(const _KLongInteger& record) {
    Out bytes(size_t{record.length} * kWordBytes);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[bytes.size() - 1 - i] =
            static_cast<uint8_t>(record.data[i / kWordBytes] >> (8 * (i % kWordBytes)));
    }
    const size_t zeros = bytes.size() - significant(bytes).size();
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(zeros));
    return bytes;
}

}  // namespace

platform::ByteView significant(platform::ByteView magnitude) {
    // A magnitude of zeros only yields an empty view, hence 0 words and a record of length 0.
    const auto first = std::ranges::find_if(magnitude, [](uint8_t byte) { return byte != 0; });
    return magnitude.subspan(static_cast<size_t>(first - magnitude.begin()));
}

size_t wordsOf(platform::ByteView magnitude) {
    return (significant(magnitude).size() + kWordBytes - 1) / kWordBytes;
}

void store(_KLongInteger& record, platform::ByteView magnitude, size_t words) {
    const platform::ByteView bytes = significant(magnitude);
    // Checked before the record is touched; the second test keeps the writes inside record.data.
    if (wordsOf(bytes) > words || words > CRYPT_LI_WORDS) {
        throw Failure(CRYPT_ERR_INVALID_PARAMETER);
    }
    record.sign = CRYPT_LI_POSITIVE;
    record.length = static_cast<uint16_t>(words);
    // The loop ORs bytes in, so old contents must be cleared first.
    std::ranges::fill(record.data, 0);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t byte = bytes[bytes.size() - 1 - i];
        record.data[i / kWordBytes] |= uint32_t{byte} << (8 * (i % kWordBytes));
    }
}

void store(_KLongInteger& record, platform::ByteView magnitude) {
    store(record, magnitude, wordsOf(magnitude));
}

platform::Bytes bytesOf(const _KLongInteger& record) {
    return magnitudeOf<platform::Bytes>(record);
}

platform::SecretBytes secretBytesOf(const _KLongInteger& record) {
    return magnitudeOf<platform::SecretBytes>(record);
}

_KOctetString input(platform::ByteView bytes) {
    // Static, so the pointer outlives this call. Other input is not copied and must outlive the
    // record.
    static const uint8_t kNothing = 0;
    return {static_cast<uint32_t>(bytes.size()),
            const_cast<uint8_t*>(bytes.empty() ? &kNothing : bytes.data())};
}

}  // namespace zevra_crypt::numbers
