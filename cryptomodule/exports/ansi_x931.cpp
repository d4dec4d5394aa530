// The generator of ANSI X9.31, appendix A.2.4, over triple DES and over AES.
#include <algorithm>
#include <chrono>
#include <functional>

#include "cryptomodule/api/random.h"
#include "cryptomodule/core/endian.h"
#include "cryptomodule/exports/arguments.h"
#include "cryptomodule/exports/block_call.h"
#include "cryptomodule/exports/guard.h"
#include "cryptomodule/random/seed.h"
#include "cryptomodule/random/system_random.h"

using namespace cryptomodule;

namespace {

// How much of the fresh seed stepFresh takes as a key for either cipher: two 8-byte keys for
// triple DES, or one AES-128 key.
constexpr size_t kFreshKeySize = 16;

// One step of the generator in three layers: stepFresh draws a key and a seed for stepNow, which
// makes the date-time block for step. Nothing is kept between calls, so the seed has to come with
// each of them.
struct Generator {
    AlgorithmID cipher;
    // Only triple DES reads it; the AES start function ignores the option.
    int32_t keyOption = CRYPT_TDES_TWO_KEYS;

    ByteView blockOf(const _KOctetString* record) const {
        // A longer record is cut to its first block and a shorter one is refused: of a 16-byte
        // seed, triple DES uses 8 bytes.
        require(required(record).length >= blockSizeOf(cipher));
        return inputOf(record).first(blockSizeOf(cipher));
    }

    // R = E(E(DT) XOR V).
    void step(_KOctetString* out, const _KOctetString* seed, const _KOctetString* dateTime,
              const _KOctetString* key) const {
        const ByteView v = blockOf(seed);
        // For example, -1 converts to 4294967295 and becomes 255, which startTripleDes counts as
        // 256 keys and refuses; narrowing 256 to a byte would have given 0, a valid option.
        const ByteView dt = blockOf(dateTime);
        // Saturates, so that no number out of range becomes a valid option.
        const auto option = static_cast<TDESKeyOption>(std::min<uint32_t>(keyOption, UINT8_MAX));
        // Carries the key option alone. ECB takes no vector, so the null data is never looked at.
        const CipherIV iv = {nullptr, 0, &option};
        BlockCall call(cipher, dateTime, dt.size(), key, CRYPT_OP_ENCRYPT | CRYPT_MODE_ECB, &iv);

        SecretBytes block(dt.size());
        call.run(dt, block.data());
        std::ranges::transform(block, v, block.begin(), std::bit_xor<uint8_t>());
        // Works in place, and on the same call as the first encryption, because ECB carries
        // nothing over from one block to the next.
        call.run(block, block.data());
        copyOutput(out, block);
    }

    void stepNow(_KOctetString* out, const _KOctetString* seed, const _KOctetString* key) const {
        using Ticks = std::chrono::duration<uint64_t, std::ratio<1, 10'000'000>>;
        // Filled with counts of 100 ns since the clock's epoch, little-endian: one reading for the
        // 8-byte block of triple DES, two taken one after the other for the 16-byte block of AES.
        Bytes dateTime(blockSizeOf(cipher));
        for (size_t at = 0; at < dateTime.size(); at += sizeof(uint64_t)) {
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            storeLittle(&dateTime[at], std::chrono::duration_cast<Ticks>(now).count());
        }
        const _KOctetString record = recordOf(dateTime);
        step(out, seed, &record, key);
    }

    void stepFresh(_KOctetString* out) const {
        // The records below only point into keyBytes and seedBytes, so both must live until
        // stepNow returns.
        const DigestValue keyBytes = freshSeed();
        const SecretBytes seedBytes = randomBytes(blockSizeOf(cipher));
        const _KOctetString key = recordOf(ByteView(keyBytes).first(kFreshKeySize));
        const _KOctetString seed = recordOf(seedBytes);
        stepNow(out, &seed, &key);
    }
};

}  // namespace

ReturnCode PRN_ANSI_X931_TDES(_KOctetString* out, const _KOctetString* seed,
                              const _KOctetString* dateTime, const _KOctetString* key,
                              int32_t keyOption) {
    const auto step = [&] {
        Generator{CRYPT_CIPHER_TDES, keyOption}.step(out, seed, dateTime, key);
    };
    return gatedNonApproved(step);
}

ReturnCode PRN_ANSI_X931_AES(_KOctetString* out, const _KOctetString* seed,
                             const _KOctetString* dateTime, const _KOctetString* key) {
    return gatedNonApproved([&] { Generator{CRYPT_CIPHER_AES}.step(out, seed, dateTime, key); });
}

ReturnCode PRN_ANSI_X931_64(_KOctetString* out, const _KOctetString* seed, const _KOctetString* key,
                            int32_t keyOption) {
    const auto step = [&] { Generator{CRYPT_CIPHER_TDES, keyOption}.stepNow(out, seed, key); };
    return gatedNonApproved(step);
}

ReturnCode PRN_ANSI_X931_128(_KOctetString* out, const _KOctetString* seed,
                             const _KOctetString* key) {
    return gatedNonApproved([&] { Generator{CRYPT_CIPHER_AES}.stepNow(out, seed, key); });
}

// The record comes by value: the block reaches the caller's buffer, but its length is stored in
// the copy. The caller must provide 8 bytes here and 16 in RNG_ANSI_X931_128.
ReturnCode RNG_ANSI_X931_64(_KOctetString out) {
    return gatedNonApproved([&] { Generator{CRYPT_CIPHER_TDES}.stepFresh(&out); });
}

ReturnCode RNG_ANSI_X931_128(_KOctetString out) {
    return gatedNonApproved([&] { Generator{CRYPT_CIPHER_AES}.stepFresh(&out); });
}
