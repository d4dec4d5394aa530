/*
 * Routes generic public-key calls to the function for one scheme, picked by the algorithm id and,
 * for RSA, by the CRT flag. Keys and signatures arrive as untyped pointers, and record wraps them
 * so that each converts to the parameter type of the function chosen. No check ties a pointer to
 * its real type, so the id and flags must describe the records that the caller passes. Key
 * generation compares the whole id, while the other calls mask it down to the scheme first. An id
 * without a matching case returns CRYPT_ERR_UNKNOWN_ALGORITHM.
 */
#include "cryptomodule/api/public_key.h"
#include "cryptomodule/exports/guard.h"

using namespace cryptomodule;

namespace {

// Converts to whichever record the selected function takes.
template <typename Void>
struct AnyRecord {
    Void* pointer;

    template <typename Record>
    operator Record*() const {  // NOLINT(google-explicit-constructor)
        // Record is deduced from the parameter being filled. When Void is const void, only a
        // pointer to a const record compiles, so constness survives the loss of type.
        return static_cast<Record*>(pointer);
    }
};

template <typename Void>
AnyRecord<Void> record(Void* pointer) {
    return {pointer};
}

bool isCrt(uint32_t flags) {
    // Tests one bit, so other flags may be set alongside it; key generation passes the full flags
    // on, while signing and decryption use them for this test alone.
    return (flags & CRYPT_RSA_CRT) != 0;
}

}  // namespace

ReturnCode PubKeyGenPair(void* pub, void* prv, uint32_t bits, AlgorithmID id, uint32_t flags,
                         int32_t count) {
    return gated([&]() -> ReturnCode {
        // The id is not masked here: a scheme without CRYPT_OP_KEYGEN, or with further bits set,
        // falls to the default.
        switch (id) {
            case CRYPT_SCHEME_RSA_V21 | CRYPT_OP_KEYGEN:
                // The two branches view the same pointers as different record types, so a pair
                // generated with the CRT flag must be used with that flag in PubSign and PubDec
                // too.
                return isCrt(flags) ? PubkKeyGenRSACRT(record(pub), record(prv), flags, bits)
                                    : PubkKeyGenRSA(record(pub), record(prv), flags, bits);
            case CRYPT_SCHEME_DSA | CRYPT_OP_KEYGEN:
                return PubkeyGenDSA(record(pub), record(prv), bits, count);
            case CRYPT_SCHEME_KCDSA | CRYPT_OP_KEYGEN:
                return PubkeyGenKCDSA(record(pub), record(prv), bits, count);
            case CRYPT_SCHEME_ECDSA | CRYPT_OP_KEYGEN:
                // The size is fixed at 192, the one value PubKeyGenECDSAGFp accepts; bits, flags
                // and count have no effect for this scheme.
                return PubKeyGenECDSAGFp(record(pub), record(prv), 192);
            default:
                return CRYPT_ERR_UNKNOWN_ALGORITHM;
        }
    });
}

ReturnCode PubSign(void* signature, const _KOctetString* message, void* prv, const void* pub,
                   AlgorithmID id, uint32_t flags, AlgorithmID hashId) {
    return gated([&]() -> ReturnCode {
        const auto out = record(signature);
        const auto key = record(prv);
        switch (id & CRYPT_ALGORITHM_MASK) {
            case CRYPT_SCHEME_RSA_V15:
                // Only the branch without CRT receives pub; with the flag set, the private record
                // has to be enough.
                return isCrt(flags) ? PubSignRSACRT(out, message, key, hashId)
                                    : PubSignRSA(out, message, key, record(pub), hashId);
            case CRYPT_SCHEME_RSA_V21:
                return isCrt(flags) ? PubSignRSACRT_PSS(out, message, key, hashId)
                                    : PubSignRSA_PSS(out, message, key, record(pub), hashId);
            case CRYPT_SCHEME_DSA:
                // DSA signing writes to the private record, which is why prv is not const in this
                // function.
                return PubSignDSA(out, message, key, hashId);
            case CRYPT_SCHEME_KCDSA:
                return PubSignKCDSA(out, message, key, hashId);
            case CRYPT_SCHEME_ECDSA:
                // The same wrapper also converts to the const private record that ECDSA takes,
                // since adding const is allowed.
                return PubSignECDSA(out, message, key, hashId);
            default:
                return CRYPT_ERR_UNKNOWN_ALGORITHM;
        }
    });
}

ReturnCode PubVerify(uint8_t* verdict, const void* signature, const void* pub,
                     const _KOctetString* message, AlgorithmID id, AlgorithmID hashId) {
    return gated([&]() -> ReturnCode {
        switch (id & CRYPT_ALGORITHM_MASK) {
            case CRYPT_SCHEME_RSA_V15:
                return PubVerifyRSA(verdict, record(signature), record(pub), message, hashId);
            case CRYPT_SCHEME_RSA_V21:
                return PubVerifyRSA_PSS(verdict, record(signature), record(pub), message, hashId);
            case CRYPT_SCHEME_DSA:
                return PubVerifyDSA(verdict, record(signature), record(pub), message, hashId);
            case CRYPT_SCHEME_KCDSA:
                return PubVerifyKCDSA(verdict, record(signature), record(pub), message, hashId);
            case CRYPT_SCHEME_ECDSA:
                return PubVerifyECDSA(verdict, record(signature), record(pub), message, hashId);
            default:
                return CRYPT_ERR_UNKNOWN_ALGORITHM;
        }
    });
}

ReturnCode PubEnc(_KOctetString* out, const _KOctetString* message, const void* pub, AlgorithmID id,
                  AlgorithmID hashId) {
    return gated([&]() -> ReturnCode {
        switch (id & CRYPT_ALGORITHM_MASK) {
            case CRYPT_SCHEME_RSA_V15:
                return PubEncRSA_PKCS1_V15(out, message, record(pub));
            case CRYPT_SCHEME_RSA_V21:
                // The hash id matters for OAEP only; the v1.5 case above ignores it.
                return PubEncRSA_PKCS1_OAEP(out, message, hashId, record(pub));
            default:
                return CRYPT_ERR_UNKNOWN_ALGORITHM;
        }
    });
}

ReturnCode PubDec(_KOctetString* out, const _KOctetString* ciphertext, const void* prv,
                  const void* pub, AlgorithmID id, uint32_t flags, AlgorithmID hashId) {
    return gated([&]() -> ReturnCode {
        // Decryption leaves the private record unchanged, so prv is const here and the deduced
        // record types are const as well.
        const auto key = record(prv);
        switch (id & CRYPT_ALGORITHM_MASK) {
            case CRYPT_SCHEME_RSA_V15:
                return isCrt(flags) ? PubdecryptRSACRT_PKCS1_V15(out, ciphertext, key)
                                    : PubdecryptRSA_PKCS1_V15(out, ciphertext, key, record(pub));
            case CRYPT_SCHEME_RSA_V21:
                return isCrt(flags)
                           ? PubdecryptRSACRT_PKCS1_OAEP(out, ciphertext, hashId, key)
                           : PubdecryptRSA_PKCS1_OAEP(out, ciphertext, hashId, key, record(pub));
            default:
                return CRYPT_ERR_UNKNOWN_ALGORITHM;
        }
    });
}
