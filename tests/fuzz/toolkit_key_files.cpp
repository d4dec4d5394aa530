// A key file and a PKCS #12 file from a stranger's disk, both under the password "a". The bytes are
// also taken for a decrypted PrivateKeyInfo, since no fuzzer gets past a cipher: written under the
// password and read back, a key must come back as it went. The corpus's keys were made for it and
// guard nothing.
#include <cstdlib>
#include <memory>

#include "pkitoolkit/src/crypto/ecdsa_keys.h"
#include "pkitoolkit/src/crypto/pbes.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/pkcs/pkcs12/pkcs12.h"
#include "tests/fuzz/toolkit_attempt.h"

namespace {

using fuzz::attempt;

constexpr char kPassword[] = "a";

void useKey(const PBES& file) {
    RSAPrivateKey rsa;
    ECDSAPrivateKey ecdsa;
    for (PrivateKey* key : {static_cast<PrivateKey*>(&rsa), static_cast<PrivateKey*>(&ecdsa)}) {
        if (attempt([&] { file.getPriKey(key); })) {
            ByteArray again;
            attempt([&] { key->encode(&again); });
        }
    }
}

void readKeyFile(const ByteArray& der) {
    PBES file;
    file.setPassword(kPassword);
    if (attempt([&] { file.decode(der); })) {
        useKey(file);
        file.toString();
    }
}

void roundTrip(const ByteArray& privateKeyInfo) {
    PBES writer;
    writer.setPassword(kPassword);
    writer.setIterationCount(1);
    writer.setPriKey(privateKeyInfo);
    ByteArray file;
    if (!attempt([&] { writer.encode(&file); })) {
        return;
    }
    PBES reader;
    reader.setPassword(kPassword);
    if (attempt([&] { reader.decode(file); })) {
        ByteArray key;
        reader.getPriKey(&key);
        if (key != privateKeyInfo) {
            std::abort();
        }
        useKey(reader);
    }
}

void readPfx(const ByteArray& der) {
    PKCS12 file;
    if (!attempt([&] { file.decode(&der, kPassword); })) {
        return;
    }
    for (const auto get : {&PKCS12::getSignKey, &PKCS12::getKmKey}) {
        std::unique_ptr<ByteArray> key;
        if (attempt([&] { key.reset((file.*get)()); }) && key != nullptr) {
            readKeyFile(*key);
        }
    }
    for (const auto get : {&PKCS12::getSignCert, &PKCS12::getKmCert}) {
        attempt([&] { std::unique_ptr<ByteArray>((file.*get)()); });
    }
    int length = 0;
    file.getMacSalt(length);
    file.getMacDigestData(length);
    file.getMacDigestAlgorithmID();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteArray input(platform::ByteView(data, size));
    readKeyFile(input);
    roundTrip(input);
    readPfx(input);
    return 0;
}
