#include "components/toolkit/qm_toolkit.h"
#include "components/toolkit/session.h"
#include "components/toolkit/toolkit.h"

namespace components::toolkit {
namespace {

void keyOut(Session& s) {
    if (s.key.empty()) {
        fail(kNoSymmetricKey);
    }
    s.product = toBase64(s.key);
}

}  // namespace

// Settings.

// A page that leaves a flag out sends it off, and has always had its content and signing time in
// signed data: those two flags cannot turn them off. The site and the directory are the agent's to
// know, and the trust list is the installed one.
HResult Toolkit::SetConfig(Text /*siteName*/, Text /*ldapInfo*/, Text /*ctlInfo*/,
                           Text initPolicies, int32_t includeCertPath,
                           int32_t /*includeSigningTime*/, int32_t includeCrl,
                           int32_t /*includeContent*/, int32_t crlCheck, int32_t arlCheck,
                           Status* status) {
    return step(status, [&](Session& s) {
        s.policies = initPolicies;
        s.signing.includeCertificatePath = includeCertPath != 0;
        s.signing.includeCrl = includeCrl != 0;
        s.crlCheck = crlCheck != 0;
        s.arlCheck = arlCheck != 0;
    });
}

HResult Toolkit::SetEachConfig(Text name, Text value, Status* status) {
    return step(status, [&](Session& s) { s.settings[std::string(name)] = value; });
}

HResult Toolkit::SetEncryptionAlgoAndMode(int32_t algorithm, int32_t mode, Status* status) {
    return step(status, [&](Session& s) {
        const CipherChoice cipher{algorithm, mode};
        // Refused at once, so that nothing runs under a cipher that is not there.
        static_cast<void>(keySize(cipher));
        if ((algorithm != kCipherSeed && algorithm != kCipherTripleDes) || mode < kModeEcb ||
            mode > kModeOfb) {
            fail(kUnsupportedAlgorithm);
        }
        s.cipher = cipher;
    });
}

HResult Toolkit::SetPeerCertificate(Text certificate, Status* status) {
    return step(status, [&](Session& s) { s.peer = certificateBytes(certificate); });
}

HResult Toolkit::SetSymmetricKeyAndIV(Text key, Text iv, Status* status) {
    return step(status, [&](Session& s) {
        const Bytes keyBytes = decoded(key);
        const Bytes ivBytes = decoded(iv);
        if (keyBytes.size() != keySize(s.cipher) ||
            (s.cipher.mode != kModeEcb && ivBytes.size() != ivSize(s.cipher))) {
            fail(kWrongKey);
        }
        s.key.assign(keyBytes.begin(), keyBytes.end());
        s.iv = ivBytes;
    });
}

HResult Toolkit::GenerateSymmetricKey(Text keyText, Status* status) {
    return step(status, [&](Session& s) {
        const size_t keyLength = keySize(s.cipher);
        const size_t ivLength = ivSize(s.cipher);
        // A text gives always the same key and IV: the first bytes of its SHA-512 digest. Without a
        // text they are random.
        const Bytes material = keyText.empty() ? randomBytes(keyLength + ivLength)
                                               : digest(kHashSha512, bytesOfText(keyText));
        s.key.assign(material.begin(), material.begin() + static_cast<ptrdiff_t>(keyLength));
        s.iv.assign(material.begin() + static_cast<ptrdiff_t>(keyLength),
                    material.begin() + static_cast<ptrdiff_t>(keyLength + ivLength));
        keyOut(s);
    });
}

// Ciphers.

HResult Toolkit::EncryptData(Text data, Text key, Status* status) {
    return step(status, [&](Session& s) {
        s.product = toBase64(runCipher(s.cipher, s.keyFor(key), s.iv, bytesOfText(data), true));
    });
}

HResult Toolkit::DecryptData(Text data, Text key, Status* status) {
    return step(status, [&](Session& s) {
        s.product = textOf(runCipher(s.cipher, s.keyFor(key), s.iv, decoded(data), false));
    });
}

HResult Toolkit::QMEncryptFile(Text dataFile, Text encryptedFile, Text key, Status* status) {
    return step(status, [&](Session& s) {
        const Bytes content = readPageFile(dataFile);
        s.product = s.outputs.write(
            encryptedFile, runCipher(s.cipher, s.keyFor(key), s.iv, content, true), dataFile);
    });
}

HResult Toolkit::QMDecryptFile(Text dataFile, Text encryptedFile, Text key, Status* status) {
    return step(status, [&](Session& s) {
        const Bytes content = readPageFile(encryptedFile);
        s.product = s.outputs.write(
            dataFile, runCipher(s.cipher, s.keyFor(key), s.iv, content, false), encryptedFile);
    });
}

HResult Toolkit::GetEncryptionAlgorithm(Status* status) {
    return step(status, [](Session& s) { s.number = s.cipher.algorithm; });
}

HResult Toolkit::GetEncryptionMode(Status* status) {
    return step(status, [](Session& s) { s.number = s.cipher.mode; });
}

HResult Toolkit::GetSymmetricKey(Status* status) {
    return step(status, [](Session& s) { keyOut(s); });
}

HResult Toolkit::GetSymmetricIV(Status* status) {
    return step(status, [&](Session& s) {
        if (s.iv.empty()) {
            fail(kNoSymmetricKey);
        }
        s.product = toBase64(s.iv);
    });
}

}  // namespace components::toolkit
