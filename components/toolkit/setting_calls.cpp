#include "components/toolkit/qm_toolkit.h"
#include "components/toolkit/session_state.h"

namespace components::toolkit {

// Settings.

void Session::configure(Text initPolicies, const Inclusions& inclusions) {
    state_->policies = initPolicies;
    state_->signing.includeCertificatePath = inclusions.certificatePath;
    state_->signing.includeCrl = inclusions.crl;
    state_->crlCheck = inclusions.crlCheck;
    state_->arlCheck = inclusions.arlCheck;
}

void Session::setEach(Text name, Text value) {
    state_->settings[std::string(name)] = value;
}

void Session::setCipher(int32_t algorithm, int32_t mode) {
    const CipherChoice cipher{algorithm, mode};
    // Refused at once, so that nothing runs under a cipher that is not there.
    static_cast<void>(keySize(cipher));
    if ((algorithm != kCipherSeed && algorithm != kCipherTripleDes) || mode < kModeEcb ||
        mode > kModeOfb) {
        fail(kUnsupportedAlgorithm);
    }
    state_->cipher = cipher;
}

void Session::setPeer(Text certificate) {
    state_->peer = certificateBytes(certificate);
}

void Session::setKeyAndIv(Text key, Text iv) {
    const Bytes keyBytes = decoded(key);
    const Bytes ivBytes = decoded(iv);
    if (keyBytes.size() != keySize(state_->cipher) ||
        (state_->cipher.mode != kModeEcb && ivBytes.size() != ivSize(state_->cipher))) {
        fail(kWrongKey);
    }
    state_->key.assign(keyBytes.begin(), keyBytes.end());
    state_->iv = ivBytes;
}

void Session::generateKey(Text keyText) {
    const size_t keyLength = keySize(state_->cipher);
    const size_t ivLength = ivSize(state_->cipher);
    // A text gives always the same key and IV: the first bytes of its SHA-512 digest. Without a
    // text they are random.
    const Bytes material = keyText.empty() ? randomBytes(keyLength + ivLength)
                                           : digest(kHashSha512, bytesOfText(keyText));
    state_->key.assign(material.begin(), material.begin() + static_cast<ptrdiff_t>(keyLength));
    state_->iv.assign(material.begin() + static_cast<ptrdiff_t>(keyLength),
                      material.begin() + static_cast<ptrdiff_t>(keyLength + ivLength));
    keyOut();
}

// Ciphers.

void Session::encryptData(Text data, Text key) {
    product = toBase64(
        runCipher(state_->cipher, state_->keyFor(key), state_->iv, bytesOfText(data), true));
}

void Session::decryptData(Text data, Text key) {
    product =
        textOf(runCipher(state_->cipher, state_->keyFor(key), state_->iv, decoded(data), false));
}

void Session::encryptFile(Text dataFile, Text encryptedFile, Text key) {
    const Bytes content = readPageFile(dataFile);
    product = state_->outputs.write(
        encryptedFile, runCipher(state_->cipher, state_->keyFor(key), state_->iv, content, true),
        dataFile);
}

void Session::decryptFile(Text dataFile, Text encryptedFile, Text key) {
    const Bytes content = readPageFile(encryptedFile);
    product = state_->outputs.write(
        dataFile, runCipher(state_->cipher, state_->keyFor(key), state_->iv, content, false),
        encryptedFile);
}

void Session::cipherNumber(bool algorithm) {
    number = algorithm ? state_->cipher.algorithm : state_->cipher.mode;
}

void Session::keyOut() {
    if (state_->key.empty()) {
        fail(kNoSymmetricKey);
    }
    product = toBase64(state_->key);
}

void Session::ivOut() {
    if (state_->iv.empty()) {
        fail(kNoSymmetricKey);
    }
    product = toBase64(state_->iv);
}

}  // namespace components::toolkit
