// The exports that hand out the kernel's random bytes as integers, strings and seeds.
#include <algorithm>

#include "cryptomodule/api/random.h"
#include "cryptomodule/exports/arguments.h"
#include "cryptomodule/exports/guard.h"
#include "cryptomodule/random/seed.h"
#include "cryptomodule/random/system_random.h"

using namespace cryptomodule;

namespace {

// Both caps are int64_t so that std::min can compare them with the 64-bit `bits`; this one is what
// a record's words can hold.
constexpr int64_t kMostIntegerBits = 32 * CRYPT_LI_WORDS;
constexpr int64_t kMostStringBytes = 256;
constexpr size_t kGeneratedSeedSize = 20;

// The value cut to `bits` bits, the highest of them set.
uint32_t withExactBits(uint32_t value, int64_t bits) {
    // `bits` must lie in 1 to 32, or the shift is undefined. With 3 bits, top is 4 and 0x51
    // becomes 4 | (0x51 & 3) = 5.
    const uint32_t top = 1U << (bits - 1);
    return top | (value & (top - 1));
}

// A request above the cap is cut to it, and the returned word count tells how much was written.
// Zero bits write nothing, but `words` must still be non-null.
uint32_t fillWords(uint32_t* words, int64_t bits) {
    require(words != nullptr && bits >= 0);
    bits = std::min(bits, kMostIntegerBits);
    const auto count = static_cast<uint32_t>((bits + 31) / 32);
    if (count != 0) {
        fillRandom({reinterpret_cast<uint8_t*>(words), count * sizeof *words});
        // The last word is the most significant: 33 bits take two words and leave the top one
        // equal to 1, while 64 bits keep all 32 bits of it.
        words[count - 1] = withExactBits(words[count - 1], (bits - 1) % 32 + 1);
    }
    return count;
}

// Only a remainder shapes out[0]: 12 bits give two bytes, the first between 8 and 15, while 16
// bits leave both bytes fully random.
uint32_t fillString(uint8_t* out, int64_t bits) {
    require(bits == 0 || (out != nullptr && bits > 0));
    const auto count = static_cast<uint32_t>(std::min((bits + 7) / 8, kMostStringBytes));
    fillRandom({out, count});
    if (bits % 8 != 0) {
        out[0] = static_cast<uint8_t>(withExactBits(out[0], bits % 8));
    }
    return count;
}

void fillIntegerExactly(_KLongInteger& out, int64_t bits) {
    out.length = static_cast<uint16_t>(fillWords(out.data, bits));
    out.sign = CRYPT_LI_POSITIVE;
    // Checked after the fill, so 40 bits are refused with two words already in the record.
    require(bits % 32 == 0 && bits <= kMostIntegerBits);
}

void fillStringExactly(uint8_t* out, int64_t bits) {
    // 12 bits fill 2 bytes, and 16 != 12 refuses them; above 2048 bits the byte cap breaks the
    // equality.
    require(int64_t{8} * fillString(out, bits) == bits);
}

// A refusal of the gate or of the approved mode gives its code; any other failure the count 0.
template <typename Fill>
uint32_t countOrRefusal(Fill fill) {
    uint32_t count = 0;
    const ReturnCode code = gatedNonApproved([&] { count = fill(); });
    return code == CRYPT_ERR_SELFTEST || code == CRYPT_ERR_OPERATE_MODE ? code : count;
}

}  // namespace

ReturnCode generateRandomLIBits(_KLongInteger* out, int32_t bits) {
    return gatedNonApproved([&] { fillIntegerExactly(required(out), bits); });
}

ReturnCode generateRandomLIBytes(_KLongInteger* out, int32_t bytes) {
    return gatedNonApproved([&] {
        // Zero bytes succeed without looking at `out`, whereas zero bits above still need a record
        // and set its length to 0.
        if (bytes != 0) {
            fillIntegerExactly(required(out), int64_t{8} * bytes);
        }
    });
}

uint32_t generateRandomLIcontptrBits(uint32_t* words, uint32_t bits) {
    return countOrRefusal([&] { return fillWords(words, bits); });
}

ReturnCode generateRandomStringBits(uint8_t* out, int32_t bits) {
    return gatedNonApproved([&] { fillStringExactly(out, bits); });
}

ReturnCode generateRandomStringBytes(uint8_t* out, int32_t bytes) {
    return gatedNonApproved([&] { fillStringExactly(out, int64_t{8} * bytes); });
}

uint32_t generateRandomStringptrBits(uint8_t* out, int32_t bits) {
    return countOrRefusal([&] { return fillString(out, bits); });
}

ReturnCode RNG_Init(_KOctetString seed) {
    // `seed` arrives by value, so the caller sees bytes written through its pointer but no change
    // to the record itself.
    return gated([&] { copyOutput(&seed, freshSeed()); });
}

ReturnCode RNG_GenSEED(uint8_t* out) {
    return gated([&] { fillRandom({&required(out), kGeneratedSeedSize}); });
}
