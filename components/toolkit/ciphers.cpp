#include "components/toolkit/ciphers.h"

#include "components/toolkit/pki_calls.h"
#include "components/toolkit/qm_toolkit.h"
#include "pkitoolkit/src/crypto/block_ciphers.h"
#include "pkitoolkit/src/crypto/cipher.h"
#include "pkitoolkit/src/crypto/key.h"

namespace components::toolkit {

namespace {

std::string transformation(CipherChoice cipher) {
    const char* algorithm = cipher.algorithm == kCipherSeed        ? "SEED"
                            : cipher.algorithm == kCipherTripleDes ? "3DES"
                                                                   : nullptr;
    const char* mode = cipher.mode == kModeEcb   ? "ECB"
                       : cipher.mode == kModeCbc ? "CBC"
                       : cipher.mode == kModeCfb ? "CFB"
                       : cipher.mode == kModeOfb ? "OFB"
                                                 : nullptr;
    if (!algorithm || !mode) {
        fail(kUnsupportedAlgorithm);
    }
    return std::string(algorithm) + "/" + mode + "/PKCS5Padding";
}

}  // namespace

struct ChunkCipher::State {
    std::unique_ptr<Cipher> engine;
    pkitoolkit::BlockCipher* blocks = nullptr;
    Status failure;
};

ChunkCipher::ChunkCipher(CipherChoice cipher, ByteView key, ByteView iv, bool encrypt, int failure)
    : state_(std::make_unique<State>()) {
    state_->failure = static_cast<Status>(failure);
    require(cipher.mode == kModeCbc && key.size() == keySize(cipher) && iv.size() == ivSize(cipher),
            kWrongKey);
    translated(state_->failure, [&] {
        state_->engine.reset(Cipher::getInstance(transformation(cipher).c_str()));
        state_->blocks = dynamic_cast<pkitoolkit::BlockCipher*>(state_->engine.get());
        require(state_->blocks != nullptr, kUnsupportedAlgorithm);
        state_->engine->init(encrypt ? ENCRYPT_MODE : DECRYPT_MODE, SecretKey(ByteArray(key)),
                             ByteArray(iv));
    });
}

ChunkCipher::~ChunkCipher() = default;

platform::SecretBytes ChunkCipher::update(ByteView blocks) {
    return translated(state_->failure, [&] {
        ByteArray out;
        state_->blocks->update(blocks, &out);
        return platform::SecretBytes(out.begin(), out.end());
    });
}

platform::SecretBytes ChunkCipher::finish(ByteView last) {
    return translated(state_->failure, [&] {
        ByteArray out;
        state_->engine->doFinal(last.data(), static_cast<int>(last.size()), &out);
        return platform::SecretBytes(out.begin(), out.end());
    });
}

size_t keySize(CipherChoice cipher) {
    return cipher.algorithm == kCipherTripleDes ? 24 : 16;
}

size_t ivSize(CipherChoice cipher) {
    return cipher.algorithm == kCipherTripleDes ? 8 : 16;
}

namespace {

/// The module pads in every mode.
Bytes runPadded(CipherChoice cipher, ByteView key, ByteView iv, ByteView data, bool encrypt) {
    const std::unique_ptr<Cipher> engine(Cipher::getInstance(transformation(cipher).c_str()));
    require(key.size() == keySize(cipher), kWrongKey);
    require(cipher.mode == kModeEcb || iv.size() == ivSize(cipher), kWrongKey);
    return translated(encrypt ? kEncryptionFailed : kDecryptionFailed, [&] {
        engine->init(encrypt ? ENCRYPT_MODE : DECRYPT_MODE, SecretKey(ByteArray(key)),
                     ByteArray(iv));
        ByteArray out;
        if (!data.empty()) {
            engine->doFinal(ByteArray(data), &out);
        } else {
            engine->doFinal(nullptr, 0, &out);
        }
        return bytesOf(out);
    });
}

}  // namespace

Bytes runCipher(CipherChoice cipher, ByteView key, ByteView iv, ByteView data, bool encrypt) {
    if ((cipher.mode != kModeCfb && cipher.mode != kModeOfb) || data.empty()) {
        return runPadded(cipher, key, iv, data, encrypt);
    }
    // CFB and OFB make a key stream, so their text is as long as the data. Cut from a padded
    // encryption, it is the text unpadded; and OFB deciphers as it enciphers.
    if (encrypt || cipher.mode == kModeOfb) {
        Bytes out = runPadded(cipher, key, iv, data, true);
        out.resize(data.size());
        return out;
    }
    // CFB's key stream is the cipher of the IV and of every block of the text but the last.
    const size_t block = ivSize(cipher);
    require(iv.size() == block, kWrongKey);
    Bytes feed(iv.begin(), iv.end());
    feed.insert(feed.end(), data.begin(),
                data.begin() + static_cast<ptrdiff_t>((data.size() - 1) / block * block));
    const Bytes stream = runPadded({cipher.algorithm, kModeEcb}, key, {}, feed, true);
    Bytes out(data.begin(), data.end());
    for (size_t index = 0; index < out.size(); ++index) {
        out[index] ^= stream[index];
    }
    return out;
}

}  // namespace components::toolkit
