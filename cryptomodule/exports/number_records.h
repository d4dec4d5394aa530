// Between the interface's integer records and the core's numbers. A record or a result of more
// than 256 words throws Error(CRYPT_ERR_INVALID_PARAMETER).
#pragma once

#include "cryptomodule/api/records.h"
#include "cryptomodule/bigint/natural.h"

namespace cryptomodule {

inline constexpr size_t kWordBits = 32;
inline constexpr size_t kWordBytes = 4;

constexpr size_t wordsForBits(size_t bits) {
    return (bits + kWordBits - 1) / kWordBits;
}

inline bool isNegative(const _KLongInteger& record) {
    return record.sign == CRYPT_LI_NEGATIVE;
}

// Its width follows from the record's length alone.
Natural magnitudeOf(const _KLongInteger& record);

// A part of a signature. One that is negative becomes zero, which is out of range as well.
Natural signatureValueOf(const _KLongInteger& record);

// A caller's per-signature value, which must be there and not be empty.
Natural nonceOf(const _KLongInteger* record);

// Overwrites the whole record. Zero top words are dropped down to `minimumWords`.
void storeNumber(_KLongInteger& record, const Natural& value, size_t minimumWords = 0);

}  // namespace cryptomodule
