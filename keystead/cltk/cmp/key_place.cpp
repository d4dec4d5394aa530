/*
 * Keeps the keys of an exchange in memory: held pairs are read from their items at each use, and
 * new ones are generated or taken from kept items. prepare() must run before storeSign() and
 * storeKm(), which join the keys it left in sign_ and km_ with their certificates.
 */
#include "keystead/cltk/cmp/key_place.h"

#include <algorithm>

#include "keystead/cltk/api_call.h"
#include "keystead/kit/identity.h"

namespace keystead::cltk {
namespace {

// An empty key means that prepare() neither made nor found one, so there is nothing to join with a
// certificate.
const kit::PrivateKey& prepared(const std::optional<kit::PrivateKey>& key) {
    if (!key) {
        throw ApiError(kErrBadPrivateKey);
    }
    return *key;
}

std::optional<kit::cmp::ProvenKey> proven(const std::optional<kit::PrivateKey>& key) {
    return key ? std::optional(kit::cmp::ProvenKey::of(*key)) : std::nullopt;
}

}  // namespace

const CmpItem* findItem(const CmpItems& items, std::string_view type) {
    const auto item = std::ranges::find(items, type, &CmpItem::type);
    return item == items.end() ? nullptr : &*item;
}

kit::Certificate HeldKeysInMemory::certificate(const CmpItem& item) {
    // Not used again: building it makes an unreadable key fail here and not at the first
    // signature.
    const kit::PrivateKey readable(item.key);
    return kit::Certificate(item.certificate);
}

ByteString HeldKeysInMemory::sign(const CmpItem& item, ByteView data) {
    return kit::PrivateKey(item.key).sign(kit::Digest::Sha1, data);
}

NewKeys::Proven NewKeysInMemory::prepare(const kit::cmp::CaEnvironment& environment) {
    if (environment.issuesSign()) {
        sign_ = kept_ ? keptKey(kSignType) : generateKey(environment.key);
    }
    // A kept key takes precedence over the question of who makes the key. A type missing from the
    // kept items leaves its key empty.
    if (kept_ && environment.issuesKm()) {
        km_ = keptKey(kKmType);
    } else if (environment.subscriberMakesKmKey()) {
        km_ = generateKey(environment.key);
    }
    return {proven(sign_), proven(km_)};
}

CmpItem NewKeysInMemory::storeSign(const kit::Certificate& certificate, ByteView random) {
    const kit::PrivateKey key = kitStep(kErrBadPrivateKey, [&] {
        return random.empty() ? prepared(sign_) : kit::withIdentityRandom(prepared(sign_), random);
    });
    return {std::string(kSignType), certificate.encoding(), key.encoding()};
}

CmpItem NewKeysInMemory::storeKm(const kit::Certificate& certificate) {
    return {std::string(kKmType), certificate.encoding(), prepared(km_).encoding()};
}

std::optional<kit::PrivateKey> NewKeysInMemory::keptKey(std::string_view type) const {
    const CmpItem* item = kept_ ? findItem(*kept_, type) : nullptr;
    return item ? std::optional(kit::PrivateKey(item->key)) : std::nullopt;
}

kit::PrivateKey generateKey(const kit::cmp::KeyParameters& parameters) {
    const auto& [algorithm, bits] = parameters;
    // Any name containing "EC" ends here, before the size check, so "ECDSA" with 256 bits is
    // accepted and the size ignored. The other names must match exactly: "RSA" with 2048 passes,
    // with 3072 it throws.
    if (algorithm.find("EC") != std::string::npos) {
        return kit::generateEcKey();
    }
    kit::require(bits == 512 || bits == 1024 || bits == 2048, "unsupported key size");
    if (algorithm == "DSA") {
        return kit::generateDsaKey(static_cast<size_t>(bits));
    }
    if (algorithm == "KCDSA") {
        return kit::generateKcdsaKey();
    }
    kit::require(algorithm == "RSA", "unsupported key algorithm");
    return kit::generateRsaKey(static_cast<size_t>(bits));
}

}  // namespace keystead::cltk
