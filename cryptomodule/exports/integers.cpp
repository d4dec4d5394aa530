#include <algorithm>
#include <bit>
#include <string_view>

#include "cryptomodule/api/arithmetic.h"
#include "cryptomodule/exports/arguments.h"
#include "cryptomodule/exports/guard.h"
#include "cryptomodule/exports/number_records.h"

using namespace cryptomodule;

namespace {

SecretBytes wordBytesOf(const _KLongInteger& record) {
    return magnitudeOf(record).toBytes(record.length * kWordBytes);
}

void storeWordBytes(_KLongInteger& record, const uint8_t* bytes, size_t size) {
    require((bytes != nullptr || size == 0) && size <= sizeof record.data);
    storeNumber(record, Natural::fromBytes({bytes, size}), wordsForBits(8 * size));
}

Natural residueOf(const _KLongInteger& record, const Natural& modulus) {
    const Natural rest = magnitudeOf(record) % modulus;
    return isNegative(record) ? (modulus - rest) % modulus : rest;
}

}  // namespace

ReturnCode LIAdd(_KLongInteger* out, const _KLongInteger* a, const _KLongInteger* b) {
    return gated([&] {
        const Natural first = magnitudeOf(required(a));
        const Natural second = magnitudeOf(required(b));
        const bool negative = isNegative(first >= second ? *a : *b);
        storeNumber(required(out), isNegative(*a) == isNegative(*b)
                                       ? first + second
                                       : std::max(first, second) - std::min(first, second));
        if (negative && out->length != 0) {
            out->sign = CRYPT_LI_NEGATIVE;
        }
    });
}

ReturnCode MODSub(_KLongInteger* out, const _KLongInteger* a, const _KLongInteger* b,
                  const _KLongInteger* modulus) {
    return gated([&] {
        require(!isNegative(required(modulus)), CRYPT_ERR_NEGATIVE);
        const Natural m = magnitudeOf(*modulus);
        storeNumber(required(out), (residueOf(required(a), m) + m - residueOf(required(b), m)) % m);
    });
}

ReturnCode I2OctetStringP(_KOctetString* out, const _KLongInteger* value) {
    return gated([&] { copyOutput(out, wordBytesOf(required(value))); });
}

ReturnCode OctetString2IP(_KLongInteger* out, const _KOctetString* in) {
    return gated([&] {
        required(out) = {};
        const _KOctetString& input = required(in);
        storeWordBytes(*out, input.data, input.length);
    });
}

ReturnCode StringtoLI(_KLongInteger* out, const uint8_t* bytes, uint32_t length) {
    return gated([&] {
        required(out) = {};
        require(length % kWordBytes == 0);
        storeWordBytes(*out, bytes, length);
    });
}

ReturnCode LItoString(uint8_t* out, const _KLongInteger* value) {
    return gated([&] { std::ranges::copy(wordBytesOf(required(value)), &required(out)); });
}

ReturnCode kLIDecStrToHexLI(_KLongInteger* out, const char* text) {
    return gated([&] {
        const std::string_view digits = &required(text);
        require(!digits.empty());
        Natural value;
        for (const char digit : digits) {
            require(digit >= '0' && digit <= '9' && value.width() * kLimbBytes <= sizeof out->data);
            value = value * 10 + static_cast<Limb>(digit - '0');
        }
        storeNumber(required(out), value);
    });
}

ReturnCode kLIHexLIToDecStr(char* out, const _KLongInteger* value) {
    return gated([&] {
        Division rest{magnitudeOf(required(value)), {}};
        char* end = &required(out);
        do {
            rest = divide(rest.quotient, 10);
            *end++ = static_cast<char>('0' + rest.remainder.limb(0));
        } while (rest.quotient != 0);
        *end = '\0';
        std::reverse(out, end);
    });
}

uint32_t kBitLength(_KLongInteger* value) {
    if (value == nullptr || value->length > CRYPT_LI_WORDS) {
        return 0;
    }
    for (; value->length > 0; --value->length) {
        if (const uint32_t top = value->data[value->length - 1]; top != 0) {
            return static_cast<uint32_t>(value->length * kWordBits - std::countl_zero(top));
        }
    }
    return 0;
}
