/*
 * Creates ciphers from a text of the form algorithm/mode/padding and holds the state that the
 * concrete ciphers share. _Initialize must fill the registry before getInstance is used. A caller
 * then sets direction, key and perhaps IV through init and runs doFinal, which the derived classes
 * implement on direction_, key_, iv_ and mode_.
 */
#include "pkitoolkit/src/crypto/cipher.h"

#include <algorithm>

#include "pkitoolkit/src/crypto/block_ciphers.h"
#include "pkitoolkit/src/crypto/conversions.h"
#include "pkitoolkit/src/crypto/registry.h"
#include "pkitoolkit/src/crypto/rsa_cipher.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/util/split.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"Cipher"};
constinit Registry<Cipher, TripleDES, Seed, Aria, Aes, BlowFish, ARCTwo40Bit, ARCTwo128Bit,
                   RSACipher>
    registry{kLog};

// By CIPHER_OPERATION_MODE.
constexpr const char* kModeNames[] = {"ECB",  "CBC",   "OFB",   "CFB",   "CTR",     "CFB1",
                                      "CFB8", "CFB16", "CFB32", "CFB64", "PKCS1_5", "OAEP"};

}  // namespace

// The caller owns the result. The third part must be there but is not read: SEED/CBC/PKCS5 passes
// and SEED/CBC is refused. A null text is refused in the same way as an empty one.
Cipher* Cipher::getInstance(const char* transformation) {
    registry.requireBuilt("생성된 Cipher 객체가 없습니다."_ko);
    const std::string_view text = transformation != nullptr ? transformation : "";
    const auto parts = nonEmptyParts(text, '/');
    if (parts.size() != 3) {
        kLog.fail<QMPKI::PKIException>(
            kInvalidArgument,
            "Cipher 객체는 Algorithm/ModeOperation/PaddingScheme 형식으로 호출해야 합니다. (%s)"_ko,
            text);
    }
    auto cipher = registry.require<QMPKI::PKIException>(
        parts[0], kUnknownAlgorithm, "해당 알고리즘(%s)을 찾을수가 없습니다."_ko);
    const CIPHER_OPERATION_MODE mode = getMode(parts[1].c_str());
    if (mode == OPERATION_MODE_NOT_SET) {
        kLog.fail<QMPKI::PKIException>(kInvalidArgument, "적합하지 않은 운영모드(%s) 입니다."_ko,
                                       parts[1]);
    }
    cipher->setOpMode(mode);
    return cipher.release();
}

Cipher* Cipher::getInstance(const QString& transformation) {
    return getInstance(toNarrow(transformation).c_str());
}

// Matches exact upper-case names. The position in the table is the enum value, so CBC, at index 1,
// gives 1; the table and the enum must keep the same order.
CIPHER_OPERATION_MODE Cipher::getMode(const char* name) {
    const std::string_view wanted = name != nullptr ? name : "";
    const auto* found = std::find(std::begin(kModeNames), std::end(kModeNames), wanted);
    if (found == std::end(kModeNames)) {
        kLog.debug("OPERATION_MODE_NOT_SET");
        return OPERATION_MODE_NOT_SET;
    }
    return static_cast<CIPHER_OPERATION_MODE>(found - kModeNames);
}

void Cipher::_Initialize() {
    registry.build();
}

void Cipher::_Finalize() {
    registry.release();
}

Cipher::Cipher(const char* className, const char* name, int blockSize, int keySize)
    : LogUtil(className), name_(name), blockSize_(blockSize), keySize_(keySize) {}

void Cipher::init(CIPHER_MODE direction, const Key& key, const ByteArray& iv) {
    Cipher::init(direction, key);
    iv_ = iv;
}

// Leaves iv_ alone, so a default or earlier IV stays in force. The key's length is not checked
// here.
void Cipher::init(CIPHER_MODE direction, const Key& key) {
    direction_ = direction;
    key_.clear();
    key.getEncoded(&key_);
}

// Forwards to the ByteArray overload. A derived class that forwards the other way, as BlockCipher
// does, must override both, or the two would call each other without end.
void Cipher::doFinal(const unsigned char* data, int length, ByteArray* out) {
    doFinal(arrayOf(data, length), out);
}

// Rounds up to whole blocks: with blocks of 16, 20 gives 35 / 16 = 2 blocks, so 32. A length of 32
// stays 32, so a full block of padding is not counted.
int Cipher::computePhysicalSize(int length) const {
    return blockSize_ > 0 ? (length + blockSize_ - 1) / blockSize_ * blockSize_ : length;
}

const char* Cipher::modeName() const {
    return mode_ >= 0 && mode_ < std::ssize(kModeNames) ? kModeNames[mode_] : "";
}

void Cipher::requireOutput(const ByteArray* out, Site site) const {
    if (out == nullptr) {
        logger().fail<QMPKI::NullPointerException>({kNullArgument, site},
                                                   "출력 파라미터가 널입니다."_ko);
    }
}
