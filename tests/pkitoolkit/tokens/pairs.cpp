/*
 * Makes key pairs with openssl and derives from one key the three forms the token tests compare:
 * bare, with the random value, and encrypted.
 */
#include "tests/pkitoolkit/tokens/pairs.h"

#include "pkitoolkit/src/crypto/key_file.h"
#include "pkitoolkit/src/crypto/pbes.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "tests/pkitoolkit/expect_failure.h"
#include "tests/support/command.h"

namespace test {

Pair makePair(const std::string& name, const std::string& extensions) {
    openssl("req -x509 -nodes -newkey rsa:2048 -subj /C=KR/O=Test/CN=" + name + " -keyout " + name +
            ".key -outform DER -out " + name +
            ".der -addext basicConstraints=CA:FALSE -addext subjectKeyIdentifier=hash " +
            extensions);
    Pair pair;
    pair.certificate = fileArray(name + ".der");
    // The DER arrives through the command's output, so no extra file is made.
    pair.bareKey = ByteArray(openssl("pkcs8 -topk8 -nocrypt -outform DER -in " + name + ".key"));
    RSAPrivateKey key;
    key.decode(pair.bareKey);
    key.setRandom(kRandom);
    // The random value has to be set before encoding, and the encrypted file is then built from
    // this form and not from the bare key.
    key.encode(&pair.keyWithRandom);
    PBES pbes;
    pbes.setPassword(kPassword);
    pbes.setPriKey(pair.keyWithRandom);
    pbes.encode(&pair.keyFile);
    return pair;
}

ByteArray opened(const ByteArray& keyFile) {
    return pkitoolkit::openKeyFile(keyFile, kPassword);
}

}  // namespace test
