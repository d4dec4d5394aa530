/*
 * Turns one request of the C interface into a ModeCipher and runs it. The BlockCall constructor
 * looks the cipher up in kCiphers and calls its start function, whose order of checks decides
 * which error a caller with several faults sees. run then cuts the input at the cipher's block
 * size and, depending on cipher and mode, transforms the rest, zeroes it or leaves it out. A start
 * function may also return nothing for an input under one block, and run then transforms nothing.
 */
#include "cryptomodule/exports/block_call.h"

#include <algorithm>

#include "cryptomodule/exports/arguments.h"
#include "cryptomodule/exports/guard.h"

namespace cryptomodule {
namespace {

constexpr size_t kDesKeySize = 8;
constexpr size_t kSeedKeySize = 16;
constexpr size_t kLongestKeySize = 32;
constexpr size_t kShortCounterBytes = 2;

constexpr uint32_t kCbcDecryption = CRYPT_OP_DECRYPT | CRYPT_MODE_CBC;
constexpr uint32_t kCtrDecryption = CRYPT_OP_DECRYPT | CRYPT_MODE_CTR;

// In the order of the CRYPT_MODE_ numbers.
constexpr Mode kModes[] = {
    {.kind = Mode::Ecb},
    {.kind = Mode::Cbc},
    {.kind = Mode::Ofb},
    {.kind = Mode::Cfb},
    {.kind = Mode::Ctr},
    {.kind = Mode::Cfb, .segmentBits = 1},
    {.kind = Mode::Cfb, .segmentBits = 8},
    {.kind = Mode::Cfb, .segmentBits = 16},
    {.kind = Mode::Cfb, .segmentBits = 32},
    {.kind = Mode::Cfb, .segmentBits = 64},
};

// The arguments as the start functions see them. The length includes padding, so it can exceed
// that of the input record.
struct Request {
    ByteView key;
    uint32_t operation;
    const CipherIV* iv;
    size_t length;

    void requireKey(size_t atLeast) const { require(key.size() >= atLeast, CRYPT_ERR_KEY_LENGTH); }

    // Under ECB the result is empty and iv may be null; otherwise the length must match exactly.
    // The start functions call this before mode(), so a bad vector is reported ahead of a bad
    // mode.
    ByteView vector(size_t size) const {
        if ((operation & CRYPT_MODE_MASK) == CRYPT_MODE_ECB) {
            return {};
        }
        require(iv != nullptr && iv->data != nullptr && iv->length == size, CRYPT_ERR_IV_LENGTH);
        return {iv->data, size};
    }

    // Refuses modes numbered above `highest`, which also keeps the index within kModes. The
    // default stops at CTR; only SEED raises it and so reaches the CFB modes with a fixed segment.
    Mode mode(size_t counterBytes = 0, uint32_t highest = CRYPT_MODE_CTR) const {
        const uint32_t number = operation & CRYPT_MODE_MASK;
        // Whatever is left beside the mode bits must be exactly one direction, so any other bit
        // that is set fails the check.
        const uint32_t direction = operation - number;
        require(
            number <= highest && (direction == CRYPT_OP_ENCRYPT || direction == CRYPT_OP_DECRYPT),
            CRYPT_ERR_UNKNOWN_MODE);
        Mode result = kModes[number];
        result.direction = direction == CRYPT_OP_ENCRYPT ? Direction::Encrypt : Direction::Decrypt;
        result.counterBytes = counterBytes;
        return result;
    }

    // Keeps a CBC decryption of less than a block from ending as an empty result: 10 bytes throw
    // here, while startAes returns nothing for 10 bytes to encrypt.
    void requireBlockToDecryptCbc() const {
        require(operation != kCbcDecryption || length >= kLongBlock, CRYPT_ERR_CIPHERTEXT_LENGTH);
    }
};

void requireStandardKeySize(ByteView key) {
    require(key.size() == 16 || key.size() == 24 || key.size() == 32, CRYPT_ERR_KEY_LENGTH);
}

std::optional<ModeCipher> startDes(const Request& request) {
    request.requireKey(kDesKeySize);
    const ByteView vector = request.vector(kShortBlock);
    return ModeCipher(makeDes(request.key.first(kDesKeySize)), request.mode(), vector);
}

std::optional<ModeCipher> startTripleDes(const Request& request) {
    const TDESKeyOption* option = request.iv != nullptr ? request.iv->keyOption : nullptr;
    // The option counts the keys after the first: 0, 1 and 2 stand for 8, 16 and 24 bytes of key.
    const size_t keys = 1 + (option != nullptr ? *option : TDESKeyOption{CRYPT_TDES_THREE_KEYS});
    // Under an option for several keys, a key that is too short counts as a fault of the option.
    request.requireKey(option == nullptr || keys == 1 ? keys * kDesKeySize : 1);
    const ByteView vector = request.vector(kShortBlock);
    // Must precede first() below, which may not ask for more bytes than the key has.
    require(keys <= 3 && request.key.size() >= keys * kDesKeySize, CRYPT_ERR_KEYGEN_MODE);
    return ModeCipher(makeTripleDes(request.key.first(keys * kDesKeySize)), request.mode(), vector);
}

std::optional<ModeCipher> startSeed(const Request& request) {
    request.requireKey(kSeedKeySize);
    const ByteView vector = request.vector(kLongBlock);
    const Mode mode = request.mode(kShortCounterBytes, CRYPT_MODE_CFB64);
    request.requireBlockToDecryptCbc();
    return ModeCipher(makeSeed(request.key.first(kSeedKeySize)), mode, vector);
}

std::optional<ModeCipher> startBlowfish(const Request& request) {
    request.requireKey(1);
    // The vector has the long block's length, although kCiphers lists the short block for this
    // cipher.
    const ByteView vector = request.vector(kLongBlock);
    return ModeCipher(makeBlowfish(request.key), request.mode(kShortCounterBytes), vector);
}

std::optional<ModeCipher> startAes(const Request& request) {
    request.requireKey(1);
    const ByteView vector = request.vector(kLongBlock);
    const Mode mode = request.mode(kShortCounterBytes);
    request.requireBlockToDecryptCbc();
    // Comes before the check of the key size, so a short input with a 5-byte key gives an empty
    // result and no error.
    if (request.length < kLongBlock) {
        return std::nullopt;
    }
    requireStandardKeySize(request.key);
    return ModeCipher(makeAes(request.key), mode, vector);
}

std::optional<ModeCipher> startAria(const Request& request) {
    const ByteView vector = request.vector(kLongBlock);
    // Bytes past the 32nd are ignored: a key of 40 bytes works as its first 32, but one of 20 is
    // refused.
    const ByteView key = request.key.first(std::min(request.key.size(), kLongestKeySize));
    requireStandardKeySize(key);
    if (request.length < kLongBlock) {
        return std::nullopt;
    }
    return ModeCipher(makeAria(key), request.mode(), vector);
}

struct Cipher {
    AlgorithmID id;
    size_t blockSize;
    bool approved;
    std::optional<ModeCipher> (*start)(const Request&);
};

constexpr Cipher kCiphers[] = {
    {CRYPT_CIPHER_DES, kShortBlock, false, startDes},
    {CRYPT_CIPHER_TDES, kShortBlock, false, startTripleDes},
    {CRYPT_CIPHER_SEED, kLongBlock, true, startSeed},
    {CRYPT_CIPHER_BLOWFISH, kShortBlock, false, startBlowfish},
    {CRYPT_CIPHER_AES, kLongBlock, false, startAes},
    {CRYPT_CIPHER_ARIA, kLongBlock, true, startAria},
};

const Cipher& findCipher(AlgorithmID id) {
    const Cipher* cipher = std::ranges::find(kCiphers, id, &Cipher::id);
    require(cipher != std::end(kCiphers), CRYPT_ERR_UNKNOWN_ALGORITHM);
    return *cipher;
}

}  // namespace

size_t blockSizeOf(AlgorithmID cipher) {
    return findCipher(cipher).blockSize;
}

BlockCall::BlockCall(AlgorithmID cipher, const _KOctetString* in, size_t length,
                     const _KOctetString* key, uint32_t operation, const CipherIV* iv)
    : id_(cipher), operation_(operation), iv_(iv) {
    const Cipher& rules = findCipher(cipher);
    // Decided before the arguments are looked at, so in the approved mode a refused cipher gives
    // the same error whatever else is wrong.
    if (!rules.approved) {
        refuseInApprovedMode();
    }
    require(required(in).data != nullptr);
    cipher_ = rules.start({inputOf(key), operation, iv, length});
}

// Whether run transforms a last piece shorter than a block. The comparison relies on the segmented
// CFB modes having the highest mode numbers.
bool BlockCall::takesPartialBlocks() const {
    return id_ == CRYPT_CIPHER_BLOWFISH || (operation_ & CRYPT_MODE_MASK) >= CRYPT_MODE_CFB1;
}

// Whether run returns the length of the whole blocks only. Otherwise it returns the input's full
// length.
bool BlockCall::reportsWholeBlocks() const {
    if (id_ == CRYPT_CIPHER_SEED) {
        return (operation_ & CRYPT_OP_MASK) == CRYPT_OP_ENCRYPT ||
               (operation_ & CRYPT_MODE_MASK) == CRYPT_MODE_OFB;
    }
    return id_ == CRYPT_CIPHER_AES && operation_ != kCtrDecryption;
}

// For 20 bytes, BLOWFISH transforms all 20; ARIA in CBC transforms 16, writes 4 zeros and returns
// 20; AES encrypting in CBC transforms 16, returns 16 and leaves the rest of the buffer alone.
size_t BlockCall::run(ByteView in, uint8_t* out) {
    if (cipher_ && takesPartialBlocks()) {
        return run({}, in, out);
    }
    const size_t whole = in.size() - in.size() % blockSizeOf(id_);
    if (!reportsWholeBlocks()) {
        run(in.first(whole), {}, out);
        // The reported length covers these bytes, which must not be whatever the buffer held.
        std::fill(out + whole, out + in.size(), 0);
        return in.size();
    }
    // An input shorter than a block, even an empty one, is run as a full block, so the output is
    // longer than the input and its buffer must have room for kLongBlock bytes.
    if (id_ == CRYPT_CIPHER_SEED && whole == 0) {
        SecretArray<uint8_t, kLongBlock> block;
        std::ranges::copy(in, block.data());
        return run(block, {}, out);
    }
    return run(in.first(whole), {}, out);
}

size_t BlockCall::run(ByteView blocks, ByteView last, uint8_t* out) {
    if (!cipher_) {
        return 0;
    }
    cipher_->process(blocks, out);
    cipher_->process(last, out + blocks.size());
    // Hands the vector as it stands after the last block back to the caller, so that a further
    // call can go on from there. The pointer is set, since vector() has checked it for this mode.
    if (id_ == CRYPT_CIPHER_AES && operation_ == kCtrDecryption) {
        std::ranges::copy(cipher_->vector(), iv_->data);
    }
    return blocks.size() + last.size();
}

}  // namespace cryptomodule
