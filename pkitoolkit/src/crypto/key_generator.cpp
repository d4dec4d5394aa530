#include "pkitoolkit/src/crypto/key_generator.h"

#include <algorithm>
#include <bit>

#include "pkitoolkit/src/crypto/registry.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/util/secure_random.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"KeyGenerator"};
constinit Registry<KeyGenerator, DESKeyGenerator, TripleDESKeyGenerator, SEEDKeyGenerator,
                   AESKeyGenerator>
    registry{kLog};

constexpr int kDesKeySize = 8;
constexpr unsigned kDesKeyBits = 0xFE;

void setOddParity(ByteArray& key) {
    for (unsigned index = 0; index < kDesKeySize; ++index) {
        const unsigned bits = key.at(index) & kDesKeyBits;
        key.set(index, bits | (std::popcount(bits) % 2 == 0 ? 1U : 0U));
    }
}

bool isWeakDesKey(const ByteArray& key) {
    for (unsigned index = 0; index < kDesKeySize; index += 2) {
        const unsigned bits = key.at(index) & kDesKeyBits;
        if ((bits != 0 && bits != kDesKeyBits) || bits != (key.at(index + 1) & kDesKeyBits)) {
            return false;
        }
    }
    return true;
}

void requireKeySize(bool usable, Site site = Site::current()) {
    if (!usable) {
        kLog.fail<QMPKI::InvalidParameterException>({kInvalidArgument, site},
                                                    "키 사이즈가 설정되지 않았습니다."_ko);
    }
}

}  // namespace

KeyGenerator* KeyGenerator::getInstance(const char* name) {
    registry.requireBuilt(" KeyGenerator가 초기화 되지 않았습니다."_ko);
    const std::string_view wanted = name != nullptr ? name : "";
    return registry
        .require<QMPKI::NoSuchAlgorithmException>(
            wanted, kUnknownAlgorithm, "해당 알고리즘('%s')의 인스턴스를 찾을수가 없습니다."_ko)
        .release();
}

KeyGenerator* KeyGenerator::getInstance(const QString& name) {
    return getInstance(toNarrow(name).c_str());
}

void KeyGenerator::_Initialize() {
    registry.build();
}

void KeyGenerator::_Finalize() {
    registry.release();
}

KeyGenerator::KeyGenerator(const char* name, int keySize, int ivSize)
    : LogUtil(name), name_(name), keySize_(keySize), ivSize_(ivSize) {}

void KeyGenerator::init(int keySize, int ivSize) {
    keySize_ = keySize;
    ivSize_ = ivSize;
}

void KeyGenerator::generateKey(SecretKey& key, ByteArray& iv) const {
    if (ivSize_ <= 0) {
        kLog.fail<QMPKI::InvalidParameterException>(kInvalidArgument,
                                                    "IV 사이즈가 설정되지 않았습니다."_ko);
    }
    generateKey(key);
    SecureRandom::generateRandom(ivSize_, iv);
}

void KeyGenerator::generateKey(SecretKey& key) const {
    key.setKey(drawKey(keySize_));
}

ByteArray KeyGenerator::drawKey(int size) const {
    requireKeySize(size > 0);
    ByteArray key;
    SecureRandom::generateRandom(size, key);
    return key;
}

ByteArray DESKeyGenerator::drawKey(int size) const {
    requireKeySize(size >= kDesKeySize);
    ByteArray key;
    do {
        key = KeyGenerator::drawKey(size);
        setOddParity(key);
    } while (isWeakDesKey(key));
    return key;
}

ByteArray TripleDESKeyGenerator::drawKey(int size) const {
    ByteArray key = KeyGenerator::drawKey(3 * kDesKeySize);
    if (size == 2 * kDesKeySize) {
        std::copy_n(key.begin(), kDesKeySize, key.end() - kDesKeySize);
    }
    return key;
}
