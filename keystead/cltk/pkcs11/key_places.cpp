/*
 * Carries out the key steps of a CMP exchange against a token, for held keys, fresh pairs, pairs
 * that stay on the token and pairs moved to it from memory. For new keys, prepare comes first and
 * yields public keys with their proofs of possession, then the store methods put the issued
 * certificates beside the keys. The token classes keep key IDs in their request keys between those
 * calls, so a store after a skipped or failed prepare may lack what it needs. Returned items lead
 * back to the token through the key ID, and carry no private key.
 */
#include "keystead/cltk/pkcs11/key_places.h"

#include "keystead/cltk/api_call.h"
#include "keystead/support/client_log.h"

namespace keystead::cltk::pkcs11 {
namespace {

using Kind = CCryptoki::Kind;
using KeyAttributes = CCryptoki::KeyAttributes;

// An empty proof means that the pair takes no part in the request. It is tested first, so an
// absent public key is never parsed.
std::optional<kit::cmp::ProvenKey> proven(const RequestKeys::Pair& pair) {
    if (pair.proof.empty()) {
        return std::nullopt;
    }
    return kit::cmp::ProvenKey{kit::PublicKey(pair.publicKeyInfo), pair.proof};
}

// Shared by fresh and kept signing pairs. The random value is optional, and an empty one writes no
// object.
CmpItem attachSigningCertificate(CCryptoki& token, const ByteString& keyId,
                                 const kit::Certificate& certificate, ByteView random) {
    token.WriteIssuedCert(keyId, Kind::Sign, certificate.encoding(), KeyAttributes::Keep);
    if (!random.empty()) {
        token.WriteRandomForVID(keyId, random);
    }
    return {std::string(kSignType), keyId, {}};
}

// A type that is not held gives an empty key ID, which KeysKeptOnToken::prepare takes as a sign to
// skip that pair.
ByteString keyIdAmong(const CmpItems& items, std::string_view type) {
    const CmpItem* item = findItem(items, type);
    return item ? item->certificate : ByteString();
}

}  // namespace

kit::Certificate HeldKeysOnToken::certificate(const CmpItem& item) {
    return kit::Certificate(token_.ReadCert(item.certificate));
}

ByteString HeldKeysOnToken::sign(const CmpItem& item, ByteView data) {
    return token_.Sign(item.certificate, data, CCryptoki::DigestChoice::Sha1);
}

void HeldKeysOnToken::remove(const CmpItem& item) {
    token_.DeleteCertAndKey(item.certificate);
}

NewKeys::Proven NewKeysOnToken::prepare(const kit::cmp::CaEnvironment& environment) {
    WriteClientLog("- P11 - generateKeyPairByToken before");
    generateKeyPairByToken(token_, environment, keys_, "generateKeyPairByToken2");
    // The proofs are made from the pairs that the step above left in keys_, so the two calls
    // cannot change places.
    WriteClientLog("- P11 - generateKeyPairByToken End\r\n- P11 - makePOPByToken before");
    try {
        makePOPByToken(token_, keys_, "makePOPByToken2");
    } catch (const ApiError&) {
        WriteClientLog("- P11 - makePOPByToken Error");
        throw;
    }
    WriteClientLog("- P11 - makePOPByToken End");
    return {proven(keys_.sign), proven(keys_.km)};
}

CmpItem NewKeysOnToken::storeSign(const kit::Certificate& certificate, ByteView random) {
    return attachSigningCertificate(token_, keys_.sign.keyId, certificate, random);
}

// Only the certificate is passed here, while the returned key ID is the one left in keys_ by
// prepare.
CmpItem NewKeysOnToken::storeKm(const kit::Certificate& certificate) {
    token_.SaveIssuedCert(certificate.encoding());
    return {std::string(kKmType), keys_.km.keyId, {}};
}

void NewKeysOnToken::discard(Discard what) noexcept {
    // Clearing the signing entry keeps its key ID out of the deletion below, so only the
    // key-management pair is named there.
    if (what == Discard::KmOnly) {
        keys_.sign = {};
    }
    DeleteKeyPairInToken(token_, keys_, "DeleteKeyPairInToken2");
}

KeysKeptOnToken::KeysKeptOnToken(CCryptoki& token, const CmpItems& held)
    : token_(token), keys_{{keyIdAmong(held, kSignType)}, {keyIdAmong(held, kKmType)}} {}

// No keys are generated, so each public key is taken from the certificate already on the token. It
// has to be filled in before the proofs are made, because proven() pairs the two.
NewKeys::Proven KeysKeptOnToken::prepare(const kit::cmp::CaEnvironment&) {
    for (RequestKeys::Pair* pair : {&keys_.sign, &keys_.km}) {
        if (!pair->keyId.empty()) {
            pair->publicKeyInfo = kitStep(kErrBadCertificate, [&] {
                return kit::Certificate(token_.ReadCert(pair->keyId)).publicKey().encoding();
            });
        }
    }
    makePOPByToken(token_, keys_, "makePOPByToken");
    return {proven(keys_.sign), proven(keys_.km)};
}

CmpItem KeysKeptOnToken::storeSign(const kit::Certificate& certificate, ByteView random) {
    return attachSigningCertificate(token_, keys_.sign.keyId, certificate, random);
}

CmpItem KeysKeptOnToken::storeKm(const kit::Certificate& certificate) {
    token_.WriteIssuedCert(keys_.km.keyId, Kind::Km, certificate.encoding(), KeyAttributes::Update);
    return {std::string(kKmType), keys_.km.keyId, {}};
}

NewKeys::Proven KeysMovedToToken::prepare(const kit::cmp::CaEnvironment& environment) {
    return inMemory_.prepare(environment);
}

CmpItem KeysMovedToToken::storeSign(const kit::Certificate& certificate, ByteView random) {
    return write(inMemory_.storeSign(certificate, random));
}

CmpItem KeysMovedToToken::storeKm(const kit::Certificate& certificate) {
    return write(inMemory_.storeKm(certificate));
}

// The in-memory item holds the certificate and its private key. Both go to the token, and the key
// ID that the write returns replaces the certificate in the result.
CmpItem KeysMovedToToken::write(const CmpItem& pair) {
    return {pair.type, token_.WriteCertAndPriKey(pair.certificate, pair.key), {}};
}

}  // namespace keystead::cltk::pkcs11
