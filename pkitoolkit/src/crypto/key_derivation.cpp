/*
 * Derives keys from passwords in three ways: a plain iterated digest, PBKDF2, and the PKCS #12
 * scheme. pbkdf2 joins blocks made by pbkdf2Block, and pkcs12Kdf joins blocks made by
 * iteratedHash, the loop behind iteratedDigest too. Both produce whole 20-byte blocks until there
 * are enough and then cut to the wanted length. Iteration counts are bounded before the first
 * digest, as they set the running time.
 */
#include "pkitoolkit/src/crypto/key_derivation.h"

#include <algorithm>
#include <array>
#include <functional>

#include "pkitoolkit/src/crypto/conversions.h"
#include "pkitoolkit/src/crypto/message_digest.h"
#include "pkitoolkit/src/util/module_call.h"
#include "platform/code_page.h"

namespace pkitoolkit {
namespace {

constinit const Logger kLog{"PBES"};
constinit const Logger kPkcs12Log{"PKCS12"};

constexpr unsigned kSha1Size = 20;
constexpr unsigned kSha1BlockSize = 64;
constexpr unsigned kMaxPkcs12Blocks = 2;

// Sets only the upper limit: 10,000,000 passes and 10,000,001 throws. Counts below 1 are left to
// the callers, which differ: pbkdf2 returns no bytes, while iteratedHash still digests once.
void requireBounded(int64_t iterations, Site site = Site::current()) {
    if (iterations > kMaxIterations) {
        kLog.fail<QMPKI::InvalidParameterException>({kInvalidArgument, site},
                                                    "적합하지 않은 반복 횟수(%lld) 입니다."_ko,
                                                    static_cast<long long>(iterations));
    }
}

void requireSuccess(ReturnCode status, Site site = Site::current()) {
    if (status != CRYPT_OK) {
        kLog.fail<QMPKI::EncryptionException>({kEncryptionFailed, site},
                                              "패스워드 기반 암호화 실패"_ko);
    }
}

// One block of PBKDF2; `index` counts from 1.
ByteArray pbkdf2Block(const ByteArray& password, const ByteArray& salt, int64_t iterations,
                      uint8_t index) {
    // The block number follows the salt as four big-endian bytes, so block 2 adds 00 00 00 02.
    const uint8_t counter[] = {0, 0, 0, index};
    const ByteArray first = salt + ByteArray(counter, sizeof counter);
    Wiped<std::array<uint8_t, kSha1Size>> link;
    // Refers to the storage of link, so each HMAC writes straight into it and the next round reads
    // it from there.
    _KOctetString linkRecord{kSha1Size, link->data()};
    ModuleInput key(password);
    ModuleInput firstRecord(first);
    ByteArray sum;
    // The XOR below starts from this buffer and needs it to be all zeros.
    sum.resize(kSha1Size);
    for (int64_t round = 0; round < iterations; ++round) {
        // The first round takes salt and counter, later ones the previous HMAC. The password is
        // the HMAC key in every round.
        const _KOctetString* input = round == 0 ? firstRecord : &linkRecord;
        requireSuccess(HMAC(&linkRecord, input, key, CRYPT_HASH_SHA1));
        std::ranges::transform(sum, *link, sum.begin(), std::bit_xor<uint8_t>());
    }
    return sum;
}

ByteArray repeatedToBlocks(const ByteArray& pattern) {
    ByteArray blocks;
    // Rounds up to whole 64-byte blocks: 8 bytes become 64 and 65 become 128. An empty pattern
    // stays empty, so the loop never divides by its zero length.
    blocks.resize((pattern.length() + kSha1BlockSize - 1) / kSha1BlockSize * kSha1BlockSize);
    for (unsigned index = 0; index < blocks.length(); ++index) {
        blocks.set(index, pattern.at(index % pattern.length()));
    }
    return blocks;
}

ByteArray terminatedBmpString(const ByteArray& text) {
    ByteArray wide;
    // Two bytes for each character and two for the terminator. Only the low bytes are set below,
    // so the high bytes and the terminator rely on resize supplying zeros.
    wide.resize(2 * text.length() + 2);
    for (unsigned index = 0; index < text.length(); ++index) {
        wide.set(2 * index + 1, text.at(index));
    }
    return wide;
}

// Adds `addend` and one to each block, as big-endian numbers without a carry between the blocks.
void addToEachBlock(ByteArray& blocks, const ByteArray& addend) {
    for (unsigned start = 0; start < blocks.length(); start += kSha1BlockSize) {
        // Starting the carry at 1 adds the extra one. With FF in the last place and an addend of
        // 00 the sum is 100 hex: 00 is stored and 1 carries to the byte on the left. What is left
        // over after the first byte is dropped.
        unsigned carry = 1;
        for (unsigned index = kSha1BlockSize; index-- > 0; carry >>= 8) {
            carry += blocks.at(start + index) + addend.at(index);
            blocks.set(start + index, carry);
        }
    }
}

ByteArray iteratedHash(AlgorithmID hashId, unsigned size, const ByteArray& input,
                       int64_t iterations) {
    requireBounded(iterations);
    ByteArray value;
    value.resize(size);
    // The size must be the digest length of hashId, because the whole buffer is the input of the
    // following rounds.
    _KOctetString* record = value.toKOctetString();
    requireSuccess(hash(record, ModuleInput(input), hashId));
    // Starts at 1 because the digest above was the first: 1000 iterations mean 999 rounds here,
    // each reading and overwriting the same buffer.
    for (int64_t round = 1; round < iterations; ++round) {
        requireSuccess(hash(record, record, hashId));
    }
    return value;
}

}  // namespace

ByteArray iteratedDigest(const MessageDigest& digest, const ByteArray& input, int64_t iterations) {
    return iteratedHash(digest.getRawAlgorithmID(), static_cast<unsigned>(digest.getDigestLength()),
                        input, iterations);
}

ByteArray pbkdf2(const ByteArray& password, const ByteArray& salt, int64_t iterations,
                 unsigned length) {
    requireBounded(iterations);
    ByteArray key;
    // Comes before the password check, so a count below 1 gives an empty key even with an empty
    // password.
    if (iterations < 1) {
        return key;
    }
    if (password.isEmpty()) {
        kLog.fail<QMPKI::InvalidParameterException>(kNullArgument, "키값이 없습니다."_ko);
    }
    // For 32 bytes this makes blocks 1 and 2, 40 bytes together, of which the first 32 are kept.
    for (uint8_t index = 1; key.length() < length; ++index) {
        key += pbkdf2Block(password, salt, iterations, index);
    }
    key.resize(length);
    return key;
}

void pkcs12Kdf(PKCS12_KDF_ID id, int bits, const unsigned char* password, int passwordLength,
               const unsigned char* salt, int saltLength, int iterations, ByteArray* out) {
    if (password == nullptr || salt == nullptr || out == nullptr) {
        kPkcs12Log.fail<QMPKI::NullPointerException>(kNullArgument, "파라미터가 NULL입니다."_ko);
    }
    if (bits < 0 || bits % 8 != 0) {
        kPkcs12Log.fail<QMPKI::InvalidParameterException>(
            kInvalidArgument, "설정된 bit 길이가 8의 배수가 아닙니다."_ko);
    }
    ByteArray input = repeatedToBlocks(arrayOf(salt, saltLength)) +
                      repeatedToBlocks(terminatedBmpString(arrayOf(password, passwordLength)));
    // Salt and password share 128 bytes. A short salt takes 64, leaving 64 for the password: 31
    // bytes widen to 62 plus the terminator, while 32 would need a second block.
    if (input.length() > kMaxPkcs12Blocks * kSha1BlockSize) {
        kPkcs12Log.fail<QMPKI::NotYetImplementationException>(
            kNotSupported, "password 또는 salt가 512보다 큽니다"_ko);
    }
    ByteArray diversifier;
    diversifier.resize(kSha1BlockSize);
    // Fills a whole block with the id, so that key, IV and MAC key differ although password and
    // salt are the same.
    diversifier.fill(static_cast<char>(id));

    const auto length = static_cast<unsigned>(bits / 8);
    ByteArray key;
    while (key.length() < length) {
        const ByteArray block =
            iteratedHash(CRYPT_HASH_SHA1, kSha1Size, diversifier + input, iterations);
        key += block;
        // Changes the input for the next block, which would otherwise repeat this one. The 20-byte
        // digest is repeated to 64 bytes first, to match the block size.
        addToEachBlock(input, repeatedToBlocks(block));
    }
    key.resize(length);
    // Assigned only at the end, so a failure leaves the caller's array as it was. Zero bits give
    // an empty key.
    out->assign(key);
}

}  // namespace pkitoolkit
