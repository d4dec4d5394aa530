// Public keys come from certificates. Whatever the toolkit accepts as one must be safe to verify
// with and to write again, and no key may accept a signature of zeros.
#include <cstdlib>

#include "pkitoolkit/src/crypto/ecdsa_keys.h"
#include "pkitoolkit/src/crypto/ecdsa_signature.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/crypto/rsa_signature.h"
#include "pkitoolkit/src/util/exceptions.h"

namespace {

template <class KeyClass, class Engine>
void exercise(const ByteArray& der) {
    try {
        KeyClass key;
        key.decode(der);
        key.toString();

        Engine engine;
        engine.setMessageDigestAlgorithm(kAlgSha1);
        for (const char filler : {'\0', '\1'}) {
            const ByteArray signature(std::string(28, filler));
            engine.initVerify(&key, false);
            engine.update("a message");
            if (engine.verify(&signature) && filler == '\0') {
                std::abort();
            }
        }
        key.fromRaw();
    } catch (const QMPKI::PKIException&) {
        // The refusal that bad input is meant to get.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteArray der(platform::ByteView(data, size));
    exercise<RSAPublicKey, RSASignature>(der);
    exercise<ECDSAPublicKey, ECDSASignature>(der);
    return 0;
}
