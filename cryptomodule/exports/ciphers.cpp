/*
 * Implements the C entry points for encryption and decryption with block ciphers, RC4 and RC2. The
 * functions named after a single block cipher share transformBlocks, which adds no padding and
 * needs the caller's buffer. SymmEncBlock and SymmDecBlock use the same BlockCall, but handle
 * padding and can allocate the output. RC2 skips BlockCall and drives a ModeCipher in CBC mode.
 * The work is done in lambdas handed to a gate, which supplies the ReturnCode.
 */
#include <algorithm>
#include <limits>

#include "cryptomodule/api/ciphers.h"
#include "cryptomodule/cipher/padding.h"
#include "cryptomodule/cipher/rc4.h"
#include "cryptomodule/exports/arguments.h"
#include "cryptomodule/exports/block_call.h"
#include "cryptomodule/exports/guard.h"

using namespace cryptomodule;

namespace {

// The bits that SymmDecBlock strips from a cipher number to find the cipher itself.
constexpr AlgorithmID kOperationAndMode = CRYPT_OP_MASK | CRYPT_MODE_MASK;
constexpr size_t kLongestRc2Key = 128;
constexpr int32_t kMostRc2Bits = 1024;

ReturnCode transformBlocks(AlgorithmID cipher, _KOctetString* out, const _KOctetString* in,
                           const _KOctetString* key, uint32_t operation, const CipherIV* iv) {
    return gated([&] {
        // A null input counts as length 0 here, so that the constructor can report it in its own
        // order of checks.
        BlockCall call(cipher, in, in != nullptr ? in->length : 0, key, operation, iv);
        const size_t length = call.run(inputOf(in), bufferOf(out));
        out->length = static_cast<uint32_t>(length);
    });
}

// A first check, on the number as given. Triple DES needs all 24 bytes here even if its option
// asks for fewer keys; for ciphers without a minimum of their own, one byte is enough until
// BlockCall looks closer.
void requireDispatchKey(AlgorithmID cipher, const _KOctetString* key) {
    const size_t shortest = cipher == CRYPT_CIPHER_TDES ? 24 : cipher == CRYPT_CIPHER_SEED ? 16 : 1;
    require(required(key).length >= shortest, CRYPT_ERR_KEY_LENGTH);
}

// Blowfish pads with zeros in CBC and not at all in other modes; the other ciphers use PKCS5 in
// every mode.
Padding paddingOf(AlgorithmID cipher, uint32_t operation) {
    if (cipher != CRYPT_CIPHER_BLOWFISH) {
        return Padding::Pkcs5;
    }
    return (operation & CRYPT_MODE_MASK) == CRYPT_MODE_CBC ? Padding::Zeros : Padding::None;
}

ByteView wholeBlocks(ByteView bytes, size_t blockSize) {
    return bytes.first(bytes.size() - bytes.size() % blockSize);
}

// Padding adds 1 to blockSize bytes, so a full block follows an input that is already aligned:
// with 16-byte blocks, 20 and 16 both become 32. A length of 4294967295 would become 4294967296,
// which no longer fits a record, and throws.
size_t paddedLength(size_t length, size_t blockSize, Padding padding) {
    const size_t padded =
        padding == Padding::None ? length : length - length % blockSize + blockSize;
    require(padded <= std::numeric_limits<uint32_t>::max(), CRYPT_ERR_PLAINTEXT_LENGTH);
    return padded;
}

// Shortens `out`, whose first `length` bytes are decrypted blocks.
void unpad(_KOctetString& out, size_t length, size_t blockSize, Padding padding) {
    const ByteView decrypted(out.data, length);
    if (padding == Padding::Zeros) {
        out.length = static_cast<uint32_t>(lengthWithoutZeroPadding(decrypted));
    } else if (padding == Padding::Pkcs5) {
        // A partial block at the end is left out: of 20 bytes with 16-byte blocks, the padding is
        // looked for in the first 16.
        const Unpadded result = removePkcs5Padding(wholeBlocks(decrypted, blockSize), blockSize);
        // Stored before the check, so the record's length has changed even when the padding error
        // is thrown.
        out.length = static_cast<uint32_t>(result.length);
        require(result.valid, CRYPT_ERR_PADDING);
    }
}

ModeCipher startRc2(const uint8_t* key, int32_t keyLength, int32_t effectiveBits,
                    const _KOctetString* iv, Direction direction) {
    const ByteView vector = inputOf(iv);
    // Must come before the conversion to size_t below, where a negative length would turn into a
    // huge one and be cut to 128.
    require(keyLength > 0, CRYPT_ERR_KEY_LENGTH);
    require(vector.size() >= kShortBlock, CRYPT_ERR_IV_LENGTH);
    const ByteView keyBytes(&required(key), std::min<size_t>(keyLength, kLongestRc2Key));
    // A bit count out of range is no error: 0 and 2000 both mean 1024.
    if (effectiveBits <= 0 || effectiveBits > kMostRc2Bits) {
        effectiveBits = kMostRc2Bits;
    }
    return {makeRc2(keyBytes, effectiveBits), {Mode::Cbc, direction}, vector};
}

// Keeps the output as long as the input: 20 bytes give 16 transformed ones and 4 zeros.
void runRc2(ModeCipher cipher, ByteView in, uint8_t* out) {
    const ByteView blocks = wholeBlocks(in, kShortBlock);
    cipher.process(blocks, out);
    std::fill(out + blocks.size(), out + in.size(), 0);
}

}  // namespace

ReturnCode SymmEncBlock(_KOctetString* out, const _KOctetString* in, const _KOctetString* key,
                        AlgorithmID cipher, uint32_t operation, const CipherIV* iv) {
    return gated([&] {
        require(required(in).length != 0, CRYPT_ERR_PLAINTEXT_LENGTH);
        requireDispatchKey(cipher, key);
        const size_t blockSize = blockSizeOf(cipher);
        const Padding padding = paddingOf(cipher, operation);
        const size_t length = paddedLength(in->length, blockSize, padding);
        // Gets the padded length, so that a 5-byte message for AES counts as 16 bytes and is not
        // taken for one without a block.
        BlockCall call(cipher, in, length, key, operation, iv);
        // A part of an ECB block could never be decrypted.
        require((operation & CRYPT_MODE_MASK) != CRYPT_MODE_ECB || length % blockSize == 0,
                CRYPT_ERR_PLAINTEXT_LENGTH);

        const ByteView message = inputOf(in);
        const SecretBytes last = finalBlock(message, blockSize, padding);
        AllocatedOutput output(out, length);
        // The overload with a separate last piece transforms exactly what it is given, without the
        // zero filling or cutting that the other one does to an incomplete block.
        output.keep(call.run(wholeBlocks(message, blockSize), last, output.data()));
    });
}

ReturnCode SymmDecBlock(_KOctetString* out, const _KOctetString* in, const _KOctetString* key,
                        AlgorithmID cipher, uint32_t operation, const CipherIV* iv) {
    return gated([&] {
        const size_t length = required(in).length;
        require(length != 0, CRYPT_ERR_CIPHERTEXT_LENGTH);
        requireDispatchKey(cipher, key);
        // The caller may pass operation and mode bits along with the cipher number. BlockCall gets
        // the bare number, and the comparison further down tells the two forms apart.
        const AlgorithmID number = cipher & ~kOperationAndMode;
        BlockCall call(number, in, length, key, operation, iv);

        // At least one long block, since SEED can turn a shorter input into a whole block.
        AllocatedOutput output(out, std::max(length, kLongBlock));
        // keep() comes before unpad, so on a padding error a newly made buffer stays with the
        // caller and is not released.
        output.keep(call.run(inputOf(in), output.data()));
        // With extra bits in the cipher number, the decrypted bytes are returned with their
        // padding still on.
        if (cipher == number) {
            unpad(*out, length, blockSizeOf(cipher), paddingOf(cipher, operation));
        }
    });
}

ReturnCode Unpadding128(_KOctetString* out, int32_t blocks) {
    return ungated([&] {
        // Zero has to be caught here, because the comparison with the record's length would let it
        // pass.
        require(blocks > 0, CRYPT_ERR_PADDING);
        require(required(out).data != nullptr);
        // More blocks than the record holds would be read from past the caller's buffer.
        require(static_cast<uint32_t>(blocks) <= out->length / kLongBlock, CRYPT_ERR_PADDING);
        unpad(*out, size_t{static_cast<uint32_t>(blocks)} * kLongBlock, kLongBlock, Padding::Pkcs5);
    });
}

ReturnCode SymmEncStream(_KOctetString* out, const _KOctetString* in, const _KOctetString* key,
                         AlgorithmID cipher) {
    return gatedNonApproved([&] {
        require(required(in).length != 0, CRYPT_ERR_PLAINTEXT_LENGTH);
        require(required(key).length != 0, CRYPT_ERR_KEY_LENGTH);
        require(cipher == CRYPT_CIPHER_ARCFOUR, CRYPT_ERR_UNKNOWN_ALGORITHM);
        // Made after the checks of lengths and cipher, so those faults leave the output record
        // untouched.
        AllocatedOutput output(out, in->length);
        rc4(inputOf(key), inputOf(in), output.data());
        output.keep(in->length);
    });
}

// RC4 XORs the same key stream in both directions, so decryption is the same function and reports
// the same errors, the plaintext one for an empty input included. The alias refers to a symbol
// name, so SymmEncStream must keep C linkage and stay defined in this source file.
[[gnu::alias("SymmEncStream")]] ReturnCode SymmDecStream(_KOctetString* out,
                                                         const _KOctetString* in,
                                                         const _KOctetString* key,
                                                         AlgorithmID cipher);

// Unlike SymmEncStream, accepts an empty input and needs a buffer from the caller.
ReturnCode ARCFOUR(_KOctetString* out, const _KOctetString* in, const _KOctetString* key) {
    return gatedNonApproved([&] {
        const ByteView input = inputOf(in);
        require(!inputOf(key).empty(), CRYPT_ERR_KEY_LENGTH);
        rc4(inputOf(key), input, bufferOf(out));
        out->length = in->length;
    });
}

ReturnCode SymmEncARCTWO(_KOctetString* out, const _KOctetString* in, const uint8_t* key,
                         int32_t keyLength, int32_t effectiveBits, const _KOctetString* iv) {
    return gatedNonApproved([&] {
        require(required(in).length != 0, CRYPT_ERR_PLAINTEXT_LENGTH);
        const ByteView blocks = wholeBlocks(inputOf(in), kShortBlock);
        const SecretBytes last = finalBlock(inputOf(in), kShortBlock, Padding::Pkcs5);
        const size_t length = paddedLength(in->length, kShortBlock, Padding::Pkcs5);
        ModeCipher cipher = startRc2(key, keyLength, effectiveBits, iv, Direction::Encrypt);

        // Reached only once startRc2 has accepted key and vector. An input of 20 bytes fills it
        // with two blocks and a final one of 4 message bytes and 4 of padding, 24 in all.
        AllocatedOutput output(out, length);
        cipher.process(blocks, output.data());
        cipher.process(last, output.data() + blocks.size());
        output.keep(length);
    });
}

ReturnCode SymmDecARCTWO(_KOctetString* out, const _KOctetString* in, const uint8_t* key,
                         int32_t keyLength, int32_t effectiveBits, const _KOctetString* iv) {
    return gatedNonApproved([&] {
        require(required(in).length != 0, CRYPT_ERR_PLAINTEXT_LENGTH);
        const ByteView input = inputOf(in);
        // Made before startRc2 checks its arguments; if one is refused, the destructor releases a
        // new buffer and sets the pointer back to null.
        AllocatedOutput output(out, input.size());
        runRc2(startRc2(key, keyLength, effectiveBits, iv, Direction::Decrypt), input,
               output.data());
        // From here on the buffer is the caller's, so a padding error still leaves it with the
        // data pointer set and a length stored.
        output.keep(input.size());
        unpad(*out, input.size(), kShortBlock, Padding::Pkcs5);
    });
}

// CBC without padding in either direction: any nonzero `encrypt` encrypts, an empty input is
// accepted, and bytes after the last whole block come out as zeros.
ReturnCode ARCTWO_CBC(_KOctetString* out, const uint8_t* key, int32_t keyLength,
                      int32_t effectiveBits, const _KOctetString* in, const _KOctetString* iv,
                      int32_t encrypt) {
    return gatedNonApproved([&] {
        const ByteView input = inputOf(in);
        const Direction direction = encrypt != 0 ? Direction::Encrypt : Direction::Decrypt;
        runRc2(startRc2(key, keyLength, effectiveBits, iv, direction), input, bufferOf(out));
        out->length = in->length;
    });
}

// Encrypting less than a block writes and reports a whole one, so the output buffer needs room for
// 16 bytes even then.
ReturnCode SEED(_KOctetString* out, const _KOctetString* in, const _KOctetString* key,
                uint32_t operation, const CipherIV* iv) {
    return transformBlocks(CRYPT_CIPHER_SEED, out, in, key, operation, iv);
}

ReturnCode ARIA(_KOctetString* out, const _KOctetString* in, const _KOctetString* key,
                uint32_t operation, const CipherIV* iv) {
    return transformBlocks(CRYPT_CIPHER_ARIA, out, in, key, operation, iv);
}

// For less than a block this succeeds with an output length of 0, except in decryption: CBC fails,
// and CTR reports the input's length over zeros.
ReturnCode AES(_KOctetString* out, const _KOctetString* in, const _KOctetString* key,
               uint32_t operation, const CipherIV* iv) {
    return transformBlocks(CRYPT_CIPHER_AES, out, in, key, operation, iv);
}

// The reported length is the input's, with zeros after the last whole block.
ReturnCode DES(_KOctetString* out, const _KOctetString* in, const _KOctetString* key,
               uint32_t operation, const CipherIV* iv) {
    return transformBlocks(CRYPT_CIPHER_DES, out, in, key, operation, iv);
}

// `iv` also carries the key option, so it matters even in ECB; when it is null, three keys are
// expected.
ReturnCode TDES(_KOctetString* out, const _KOctetString* in, const _KOctetString* key,
                uint32_t operation, const CipherIV* iv) {
    return transformBlocks(CRYPT_CIPHER_TDES, out, in, key, operation, iv);
}

ReturnCode BLOWFISH(_KOctetString* out, const _KOctetString* in, const _KOctetString* key,
                    uint32_t operation, const CipherIV* iv) {
    return transformBlocks(CRYPT_CIPHER_BLOWFISH, out, in, key, operation, iv);
}
