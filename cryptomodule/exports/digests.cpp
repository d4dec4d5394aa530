/*
 * Offers hashing in one call, hashing in steps, and HMAC, with the algorithm chosen either by an
 * id argument or by the function's name. The named functions forward a fixed id to hashWith,
 * initialize_Hash, processWith or finalizeWith, which look the algorithm up and call its start,
 * update or finish. In steps, the caller owns the HashContext and must initialize it, process any
 * number of pieces and then finalize it. The context is passed on without its algorithm, so the
 * caller has to keep the steps matched.
 */
#include "cryptomodule/api/digests.h"

#include "cryptomodule/digest/hmac.h"
#include "cryptomodule/exports/arguments.h"
#include "cryptomodule/exports/guard.h"

using namespace cryptomodule;

// A context serves as raw storage for whichever algorithm's state is started in it, so its size is
// tied to the largest of them.
static_assert(sizeof(HashContext) == kMaxDigestStateSize);

namespace {

ReturnCode hashWith(AlgorithmID hashId, _KOctetString* out, const _KOctetString* in) {
    return gated([&] {
        // The lookup precedes inputOf here, while hash reads the input first; when both the id and
        // the input are bad, the two report different errors.
        const DigestAlgorithm& algorithm = digestAlgorithm(hashId);
        copyOutput(out, digestOf(algorithm, inputOf(in)));
    });
}

ReturnCode processWith(AlgorithmID hashId, HashContext* context, const uint8_t* data,
                       uint32_t length) {
    return gated([&] {
        const DigestAlgorithm& algorithm = digestAlgorithm(hashId);
        // A null pointer is accepted for an empty piece only, so process with (null, 0) goes
        // through as an update of no bytes.
        require(data != nullptr || length == 0);
        algorithm.update(&required(context), {data, length});
    });
}

ReturnCode finalizeWith(AlgorithmID hashId, HashContext* context, uint8_t* out) {
    return gated([&] {
        const DigestAlgorithm& algorithm = digestAlgorithm(hashId);
        // Only a pointer arrives here, with no capacity to check, so the caller must provide room
        // for the whole digest.
        algorithm.finish(&required(context), &required(out));
    });
}

}  // namespace

ReturnCode hash(_KOctetString* out, const _KOctetString* in, AlgorithmID hashId) {
    return gated([&] {
        // Held in a local to fix the order: the arguments of one call may be evaluated in any
        // order, and then the error reported for two bad inputs could vary.
        const ByteView message = inputOf(in);
        copyOutput(out, digestOf(digestAlgorithm(hashId), message));
    });
}

ReturnCode HMAC(_KOctetString* out, const _KOctetString* message, const _KOctetString* key,
                AlgorithmID hashId) {
    return gated([&] {
        // The message is read before the key, and both before the lookup, although hmacOf takes
        // them in the opposite order.
        const ByteView messageBytes = inputOf(message);
        const ByteView keyBytes = inputOf(key);
        copyOutput(out, hmacOf(digestAlgorithm(hashId), keyBytes, messageBytes));
    });
}

ReturnCode initialize_Hash(AlgorithmID hashId, HashContext* context) {
    return gated([&] { digestAlgorithm(hashId).start(&required(context)); });
}

ReturnCode process_Hash(const _KOctetString* in, AlgorithmID hashId, HashContext* context) {
    return gated([&] {
        const _KOctetString& input = required(in);
        // gated is entered again inside processWith, and the outer call passes the inner code on.
        // The two must therefore be able to nest.
        return processWith(hashId, context, input.data, input.length);
    });
}

ReturnCode finalize_Hash(_KOctetString* out, AlgorithmID hashId, HashContext* context) {
    // Just the data pointer goes on; the record's length is neither read nor written, so the
    // buffer must already hold the digest, 32 bytes for SHA-256.
    return gated([&] { return finalizeWith(hashId, context, required(out).data); });
}

ReturnCode hash_MD5(_KOctetString* out, const _KOctetString* in) {
    return hashWith(CRYPT_HASH_MD5, out, in);
}

ReturnCode initialize_MD5(HashContext* context) {
    return initialize_Hash(CRYPT_HASH_MD5, context);
}

ReturnCode process_MD5(HashContext* context, const uint8_t* data, uint32_t length) {
    return processWith(CRYPT_HASH_MD5, context, data, length);
}

ReturnCode finalize_MD5(HashContext* context, uint8_t* out) {
    return finalizeWith(CRYPT_HASH_MD5, context, out);
}

ReturnCode hash_SHA1(_KOctetString* out, const _KOctetString* in) {
    return hashWith(CRYPT_HASH_SHA1, out, in);
}

ReturnCode initialize_SHA1(HashContext* context) {
    return initialize_Hash(CRYPT_HASH_SHA1, context);
}

ReturnCode process_SHA1(HashContext* context, const uint8_t* data, uint32_t length) {
    return processWith(CRYPT_HASH_SHA1, context, data, length);
}

ReturnCode finalize_SHA1(HashContext* context, uint8_t* out) {
    return finalizeWith(CRYPT_HASH_SHA1, context, out);
}

ReturnCode hash_HAS160(_KOctetString* out, const _KOctetString* in) {
    return hashWith(CRYPT_HASH_HAS160, out, in);
}

ReturnCode initialize_HAS160(HashContext* context) {
    return initialize_Hash(CRYPT_HASH_HAS160, context);
}

ReturnCode process_HAS160(HashContext* context, const uint8_t* data, uint32_t length) {
    return processWith(CRYPT_HASH_HAS160, context, data, length);
}

ReturnCode finalize_HAS160(HashContext* context, uint8_t* out) {
    return finalizeWith(CRYPT_HASH_HAS160, context, out);
}

ReturnCode hash_SHA256(_KOctetString* out, const _KOctetString* in) {
    return hashWith(CRYPT_HASH_SHA256, out, in);
}

ReturnCode initialize_SHA256(HashContext* context) {
    return initialize_Hash(CRYPT_HASH_SHA256, context);
}

ReturnCode process_SHA256(HashContext* context, const uint8_t* data, uint32_t length) {
    return processWith(CRYPT_HASH_SHA256, context, data, length);
}

ReturnCode finalize_SHA256(HashContext* context, uint8_t* out) {
    return finalizeWith(CRYPT_HASH_SHA256, context, out);
}

ReturnCode hash_SHA512(_KOctetString* out, const _KOctetString* in) {
    return hashWith(CRYPT_HASH_SHA512, out, in);
}

ReturnCode initialize_SHA512(HashContext* context) {
    return initialize_Hash(CRYPT_HASH_SHA512, context);
}

ReturnCode process_SHA512(HashContext* context, const uint8_t* data, uint32_t length) {
    return processWith(CRYPT_HASH_SHA512, context, data, length);
}

ReturnCode finalize_SHA512(HashContext* context, uint8_t* out) {
    return finalizeWith(CRYPT_HASH_SHA512, context, out);
}

ReturnCode hash_SHA384(_KOctetString* out, const _KOctetString* in) {
    return hashWith(CRYPT_HASH_SHA384, out, in);
}

ReturnCode initialize_SHA384(HashContext* context) {
    return initialize_Hash(CRYPT_HASH_SHA384, context);
}

// SHA-384 and SHA-512 differ in their starting values and final truncation but process blocks
// alike, so one function body serves both names. The alias string is a symbol name: process_SHA512
// must be defined in this translation unit and keep an unmangled name. Any change to
// process_SHA512 also changes this function.
[[gnu::alias("process_SHA512")]] ReturnCode process_SHA384(HashContext* context,
                                                           const uint8_t* data, uint32_t length);

ReturnCode finalize_SHA384(HashContext* context, uint8_t* out) {
    return finalizeWith(CRYPT_HASH_SHA384, context, out);
}
