/*
 * Signs, verifies and generates keys with KCDSA by filling the module's fixed-size records from
 * byte strings and reading the results back. Keys live in Held records for the length of one call,
 * and each call uses key slot 0. Failures leave as exceptions through check, except that
 * verification turns a bad signature into false.
 */
#include "cryptomodule/front/kcdsa.h"

#include <algorithm>

#include "cryptomodule/api/public_key.h"
#include "cryptomodule/front/failure.h"
#include "cryptomodule/front/numbers.h"

namespace zevra_crypt {
namespace {

// Key records are large and hold secrets: on the heap, and wiped when they go.
template <typename Record>
struct Held {
    // make_unique value-initializes the record, so the key slots that are not filled start as
    // zero.
    std::unique_ptr<Record> record = std::make_unique<Record>();

    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // Runs before the unique_ptr member is destroyed, so the memory is still owned while it is
    // wiped. With copying deleted and no move, the pointer cannot have been given away.
    ~Held() { platform::wipe(record.get(), sizeof(Record)); }

    Record& operator*() const { return *record; }
    Record* operator->() const { return record.get(); }
};

template <typename Record>
void storeDomain(Record& record, const KcdsaDomain& domain) {
    numbers::store(record.p, domain.p);
    numbers::store(record.q, domain.q);
    numbers::store(record.g, domain.g);
}

}  // namespace

KcdsaSignature kcdsaSign(const KcdsaDomain& domain, platform::ByteView x, platform::ByteView y,
                         AlgorithmID hash, platform::ByteView message) {
    const Held<_KeyKCDSAPrv> key;
    storeDomain(*key, domain);
    numbers::store(key->x[0], x);
    numbers::store(key->y[0], y);
    _SigKCDSA signature{};
    // Must name the slot filled above, x[0] and y[0].
    signature.keyIndex = 0;
    const _KOctetString in = numbers::input(message);
    check(PubSignKCDSA(&signature, &in, key.record.get(), hash));
    // The cap keeps the copied range inside signature.r whatever length is reported.
    return {{signature.r, signature.r + std::min<size_t>(signature.rLength, sizeof signature.r)},
            numbers::bytesOf(signature.s)};
}

bool kcdsaVerify(const KcdsaDomain& domain, platform::ByteView y, AlgorithmID hash,
                 platform::ByteView message, const KcdsaSignature& signature) {
    _SigKCDSA value{};
    // Comes before the copies: an oversized r would overrun value.r, and an oversized s would make
    // store throw where false is wanted.
    if (signature.r.size() > sizeof value.r || numbers::wordsOf(signature.s) > CRYPT_LI_WORDS) {
        return false;
    }
    value.rLength = static_cast<uint32_t>(signature.r.size());
    std::ranges::copy(signature.r, value.r);
    numbers::store(value.s, signature.s);
    value.keyIndex = 0;
    const Held<_KeyKCDSAPub> key;
    storeDomain(*key, domain);
    numbers::store(key->y[0], y);
    const _KOctetString in = numbers::input(message);
    uint8_t verdict = CRYPT_VERIFY_INVALID;
    const ReturnCode code = PubVerifyKCDSA(&verdict, &value, key.record.get(), &in, hash);
    // A rejection can arrive as the return code as well as in the verdict, so it is caught before
    // check would throw it.
    if (code == CRYPT_VERIFY_INVALID) {
        return false;
    }
    check(code);
    return verdict == CRYPT_VERIFY_VALID;
}

KcdsaKeyPair kcdsaGenerate(uint32_t pBits) {
    const Held<_KeyKCDSAPub> publicKey;
    const Held<_KeyKCDSAPrv> privateKey;
    check(PubkeyGenKCDSA(publicKey.record.get(), privateKey.record.get(), pBits, 1));
    return {numbers::bytesOf(publicKey->p), numbers::bytesOf(publicKey->q),
            numbers::bytesOf(publicKey->g), numbers::bytesOf(publicKey->y[0]),
            numbers::secretBytesOf(privateKey->x[0])};
}

}  // namespace zevra_crypt
