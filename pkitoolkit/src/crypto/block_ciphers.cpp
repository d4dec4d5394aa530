/*
 * Runs block ciphers through the cryptographic module, with one table of traits for each algorithm
 * in place of separate code. A constructor binds an object to its table. doFinal and update check
 * the state that init left, then hand copies of the key and IV to a ModuleCall, which shapes them
 * for the module and picks the export. doFinal handles a whole message or the end of one. update
 * handles whole blocks before that end and leaves in iv_ the block that the next call chains from,
 * so calls for one message must come in message order.
 */
#include "pkitoolkit/src/crypto/block_ciphers.h"

#include <algorithm>
#include <array>

#include "pkitoolkit/src/crypto/conversions.h"
#include "pkitoolkit/src/util/module_call.h"
#include "pkitoolkit/src/util/secure_random.h"
#include "platform/code_page.h"

namespace pkitoolkit {

// The object keeps a reference to its table, so a table must outlive each cipher built on it; the
// constants below last as long as the program. Fields left out of a table take the defaults here,
// and several defaults carry meaning.
struct BlockCipherTraits {
    const char* className;
    const char* name;
    // As the failure message spells it.
    const char* label;
    // In bytes. update uses it as the step its input must divide into and as the length the IV
    // must have.
    int blockSize;
    // In bytes, and 0 where the table allows several lengths without a preferred one. For triple
    // DES it is also the length that runBlocks stretches the key to, so 24 there is more than
    // information.
    int keySize;
    // Null means that the algorithm has no fixed IV, and doFinal then draws one when it encrypts.
    const char* defaultIv = nullptr;
    // Passed to the module by runBlocks only. RC2 leaves it at 0 because runRc2 never reads it.
    AlgorithmID moduleId = 0;
    // For RC2, which has exports of its own and takes a key of any length.
    int effectiveKeyBits = 0;
    // The code reported when direction, key or data is missing. Triple DES is the one table that
    // replaces it.
    int notReadyCode = kNotInitialized;
    // Allowed key lengths in bytes. Unused places hold 0, which cannot let a key through, since
    // requireReady refuses an empty key before it looks here.
    std::array<unsigned, 3> keyLengths{};
    // Raises the algorithm's own error for a wrong key length. Null, as for RC2, switches the
    // length check off altogether.
    void (*refuseKeyLength)(const Logger&) = nullptr;
};

namespace {

using QMPKI::InitializationException;
using QMPKI::InvalidKeyLengthException;

constexpr unsigned kTwoKeyTripleDesSize = 16;
constexpr unsigned kBlowfishModuleIvSize = 16;
// In bytes: PKCS #5 adds a full block to a message that already ends on a block boundary, and the
// largest block here is 16.
constexpr unsigned kLongestPadding = 16;

constexpr BlockCipherTraits kAes{.className = "Aes",
                                 .name = "AES",
                                 .label = "Aes",
                                 .blockSize = 16,
                                 .keySize = 0,
                                 .moduleId = CRYPT_CIPHER_AES,
                                 .keyLengths = {16, 24, 32},
                                 .refuseKeyLength = [](const Logger& log) {
                                     log.fail<InvalidKeyLengthException>(
                                         kInvalidArgument,
                                         "Aes 의 키길이는 16 or 24 or 32 byte 이어야 합니다."_ko);
                                 }};

constexpr BlockCipherTraits kAria{.className = "Aria",
                                  .name = "ARIA",
                                  .label = "ARIA",
                                  .blockSize = 16,
                                  .keySize = 0,
                                  .defaultIv = kDefaultIvOf16Bytes,
                                  .moduleId = CRYPT_CIPHER_ARIA,
                                  .keyLengths = {16, 24, 32},
                                  .refuseKeyLength = [](const Logger& log) {
                                      // ARIA and Blowfish report a wrong key length as
                                      // InitializationException, while AES, SEED and triple DES
                                      // use InvalidKeyLengthException. Callers that catch by type
                                      // depend on the difference.
                                      log.fail<InitializationException>(
                                          kNotInitialized,
                                          "Aria의 키길이는 16 or 24 or 32 byte 이어야 합니다."_ko);
                                  }};

constexpr BlockCipherTraits kSeed{.className = "Seed",
                                  .name = "SEED",
                                  .label = "SEED",
                                  .blockSize = 16,
                                  .keySize = 16,
                                  .defaultIv = kDefaultIvOf16Bytes,
                                  .moduleId = CRYPT_CIPHER_SEED,
                                  .keyLengths = {16},
                                  .refuseKeyLength = [](const Logger& log) {
                                      log.fail<InvalidKeyLengthException>(
                                          kNotInitialized,
                                          "SEED의 키길이는 16byte 이어야 합니다."_ko);
                                  }};

constexpr BlockCipherTraits kTripleDes{
    .className = "TripleDES",
    .name = "3DES",
    .label = "TripleDES",
    .blockSize = 8,
    .keySize = 24,
    .defaultIv = kDefaultIvOf8Bytes,
    .moduleId = CRYPT_CIPHER_TDES,
    .notReadyCode = kUnknownAlgorithm,
    .keyLengths = {16, 24},
    .refuseKeyLength = [](const Logger& log) {
        log.fail<InvalidKeyLengthException>(
            kInvalidArgument, "Triple DES의 키길이는 16byte 이거나 24byte 이어야 합니다."_ko);
    }};

constexpr BlockCipherTraits kBlowfish{
    .className = "BlowFish",
    .name = "BLOWFISH",
    .label = "BlowFish",
    .blockSize = 8,
    .keySize = 0,
    .moduleId = CRYPT_CIPHER_BLOWFISH,
    .keyLengths = {8, 16},
    .refuseKeyLength = [](const Logger& log) {
        log.fail<InitializationException>(kNotInitialized,
                                          "BlowFish 의 키길이는 8 or 16 byte 이어야 합니다."_ko);
    }};

// Leaves keyLengths and refuseKeyLength at their defaults, so a key of any length but zero passes.
// A nonzero effectiveKeyBits is what sends doFinal to runRc2 and makes update refuse the cipher,
// so it must not be 0.
constexpr BlockCipherTraits rc2(const char* className, const char* name, int effectiveKeyBits) {
    return {.className = className,
            .name = name,
            .label = "RC2",
            .blockSize = 8,
            .keySize = 8,
            .defaultIv = kDefaultIvOf8Bytes,
            .effectiveKeyBits = effectiveKeyBits};
}

constexpr BlockCipherTraits kRc2With40Bits = rc2("ARCTwo40Bit", "40BITRC2", 40);
constexpr BlockCipherTraits kRc2With128Bits = rc2("ARCTwo128Bit", "128BITRC2", 128);

// The key and IV are copies: they are stretched here, and the module may advance a counter.
struct ModuleCall {
    const Logger& log;
    const BlockCipherTraits& traits;
    bool encrypting;
    ByteArray key;
    ByteArray iv;

    // The export takes no mode, so the mode set on the cipher has no effect here.
    ReturnCode runRc2(_KOctetString* output, platform::ByteView data) const {
        const auto keyLength = static_cast<int32_t>(key.length());
        return encrypting ? CALL_MODULE(log, SymmEncARCTWO, output, ModuleInput(data), key.data(),
                                        keyLength, traits.effectiveKeyBits, ModuleInput(iv))
                          : CALL_MODULE(log, SymmDecARCTWO, output, ModuleInput(data), key.data(),
                                        keyLength, traits.effectiveKeyBits, ModuleInput(iv));
    }

    // With `unpadded`, a decryption keeps its last block as it is.
    ReturnCode runBlocks(_KOctetString* output, platform::ByteView data, uint32_t rawMode,
                         bool unpadded = false) {
        // Must be read before the resize below: a 16-byte triple DES key is 24 bytes long
        // afterwards and would pass for three keys.
        const TDESKeyOption keyOption =
            key.length() == kTwoKeyTripleDesSize ? CRYPT_TDES_TWO_KEYS : CRYPT_TDES_THREE_KEYS;
        // The module wants the full length even where it reads only the start.
        if (traits.moduleId == CRYPT_CIPHER_TDES) {
            key.resize(static_cast<unsigned>(traits.keySize));
        }
        // An IV of 8 bytes grows to the 16 that the module expects; one of any other length goes
        // through as given.
        if (traits.moduleId == CRYPT_CIPHER_BLOWFISH && std::ssize(iv) == traits.blockSize) {
            iv.resize(kBlowfishModuleIvSize);
        }
        // Holds pointers into iv and keyOption, so it is built after the last resize, which could
        // move the bytes.
        const CipherIV vector{iv.data(), iv.length(), &keyOption};
        return encrypting
                   ? CALL_MODULE(log, SymmEncBlock, output, ModuleInput(data), ModuleInput(key),
                                 traits.moduleId, rawMode, &vector)
                   : CALL_MODULE(log, SymmDecBlock, output, ModuleInput(data), ModuleInput(key),
                                 traits.moduleId | (unpadded ? 1 : 0), rawMode, &vector);
    }
};

}  // namespace

// Starts with the algorithm's default IV, which stays in use until init or update replaces it.
BlockCipher::BlockCipher(const BlockCipherTraits& traits)
    : Cipher(traits.className, traits.name, traits.blockSize, traits.keySize), traits_(traits) {
    iv_ = traits.defaultIv;
}

void BlockCipher::doFinal(const ByteArray& data, ByteArray* out) {
    doFinal(data.data(), static_cast<int>(data.length()), out);
}

// Input is checked before the output pointer, so a call that is wrong in both ways reports the
// input.
void BlockCipher::doFinal(const unsigned char* data, int length, ByteArray* out) {
    const platform::ByteView input = viewOf(data, length);
    requireReady(input);
    requireOutput(out);
    const bool encrypting = direction_ == ENCRYPT_MODE;
    // A decryption without an IV is left for the module to refuse.
    if (encrypting && iv_.isEmpty()) {
        SecureRandom::generateRandom(getIVSize(), iv_);
    }
    ModuleCall call{logger(), traits_, encrypting, key_, iv_};
    // The module writes straight into the result, since a message may be very large.
    platform::SecretBytes result(input.size() + kLongestPadding + 1);
    // The length goes in as the room available and comes back as the bytes written. For AES in
    // CBC, 20 bytes of input get a buffer of 37 and come back as 32.
    _KOctetString output{static_cast<uint32_t>(result.size()), result.data()};
    const ReturnCode status =
        traits_.effectiveKeyBits != 0
            ? call.runRc2(&output, input)
            : call.runBlocks(&output, input, static_cast<uint32_t>(getRawMode()));
    if (status != CRYPT_OK) {
        logger().fail<QMPKI::EncryptionException>(kEncryptionFailed, "%s 암복호화 실패(%d)"_ko,
                                                  traits_.label, status);
    }
    // Cuts the spare room off, and on decryption also the removed padding.
    result.resize(output.length);
    out->adopt(std::move(result));
}

// Draws no IV of its own, so AES needs one set beforehand. Nothing puts the first IV back at the
// end of a message: set it again before starting another.
void BlockCipher::update(platform::ByteView blocks, ByteArray* out) {
    requireReady(blocks);
    requireOutput(out);
    const auto block = static_cast<size_t>(getBlockSize());
    // Chaining by hand works only where the next IV is simply the last cipher block, hence CBC
    // alone. The IV must be exactly one block, because this call replaces it with one.
    if (mode_ != kModeCbc || traits_.effectiveKeyBits != 0 ||
        traits_.moduleId == CRYPT_CIPHER_BLOWFISH || blocks.size() % block != 0 ||
        iv_.length() != block) {
        logger().fail<InitializationException>(kInvalidArgument,
                                               "블록 단위로 나눌 수 없는 입력입니다."_ko);
    }
    const bool encrypting = direction_ == ENCRYPT_MODE;
    ModuleCall call{logger(), traits_, encrypting, key_, iv_};
    platform::SecretBytes result(blocks.size() + kLongestPadding + 1);
    _KOctetString output{static_cast<uint32_t>(result.size()), result.data()};
    const ReturnCode status =
        call.runBlocks(&output, blocks, static_cast<uint32_t>(getRawMode()), true);
    if (status != CRYPT_OK) {
        logger().fail<QMPKI::EncryptionException>(kEncryptionFailed, "%s 암복호화 실패(%d)"_ko,
                                                  traits_.label, status);
    }
    // An encryption pads even whole blocks: that block is not the message's.
    result.resize(blocks.size());
    // The next IV is the last block of ciphertext, which is the output when encrypting and the
    // input when decrypting. Encrypting 32 bytes with AES yields 48, cut to 32 above, so bytes 16
    // to 31 are taken. requireReady has refused empty input, so there is a last block.
    const platform::ByteView last =
        encrypting ? platform::ByteView(result).last(block) : blocks.last(block);
    // Must come before adopt, as last may point into result, which is moved away there.
    iv_.assign(last);
    out->adopt(std::move(result));
}

// Checks run from direction to key, key length and data, and the first that fails decides the
// error. The length check relies on the key being present.
void BlockCipher::requireReady(platform::ByteView data) const {
    if (direction_ != ENCRYPT_MODE && direction_ != DECRYPT_MODE) {
        logger().fail<InitializationException>(traits_.notReadyCode,
                                               "Cipher 객체가 초기화되지 않았습니다."_ko);
    }
    if (key_.isEmpty()) {
        logger().fail<InitializationException>(traits_.notReadyCode,
                                               "키가 설정되지 않았습니다."_ko);
    }
    if (traits_.refuseKeyLength != nullptr &&
        std::ranges::count(traits_.keyLengths, key_.length()) == 0) {
        traits_.refuseKeyLength(logger());
    }
    if (data.empty()) {
        logger().fail<InitializationException>(traits_.notReadyCode,
                                               "암호화할 데이타가 없습니다."_ko);
    }
}

}  // namespace pkitoolkit

Aes::Aes() : BlockCipher(pkitoolkit::kAes) {}
Aria::Aria() : BlockCipher(pkitoolkit::kAria) {}
Seed::Seed() : BlockCipher(pkitoolkit::kSeed) {}
TripleDES::TripleDES() : BlockCipher(pkitoolkit::kTripleDes) {}
BlowFish::BlowFish() : BlockCipher(pkitoolkit::kBlowfish) {}
ARCTwo40Bit::ARCTwo40Bit() : BlockCipher(pkitoolkit::kRc2With40Bits) {}
ARCTwo128Bit::ARCTwo128Bit() : BlockCipher(pkitoolkit::kRc2With128Bits) {}
