#include "cryptomodule/exports/number_records.h"

#include <algorithm>

#include "cryptomodule/exports/arguments.h"

namespace cryptomodule {

Natural magnitudeOf(const _KLongInteger& record) {
    require(record.length <= CRYPT_LI_WORDS);
    Natural value = Natural::zeros(limbsForBits(record.length * kWordBits));
    for (size_t i = 0; i < record.length; ++i) {
        value.data()[i / 2] |= Limb{record.data[i]} << (i % 2 * kWordBits);
    }
    return value;
}

Natural signatureValueOf(const _KLongInteger& record) {
    return isNegative(record) ? Natural() : magnitudeOf(record);
}

Natural nonceOf(const _KLongInteger* record) {
    require(required(record).length != 0);
    return magnitudeOf(*record);
}

void storeNumber(_KLongInteger& record, const Natural& value, size_t minimumWords) {
    const size_t words = std::max(wordsForBits(value.bitLength()), minimumWords);
    require(words <= CRYPT_LI_WORDS);
    record = {};
    record.length = static_cast<uint16_t>(words);
    for (size_t i = 0; i < words; ++i) {
        record.data[i] = static_cast<uint32_t>(value.bits(i * kWordBits, kWordBits));
    }
}

}  // namespace cryptomodule
