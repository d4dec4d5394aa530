/*
 * Holds an RSA private key as a CRT record and uses it to sign digests and decrypt blocks with
 * v1.5 padding. The constructor lays the numbers out in the word counts that the module's exports
 * insist on, and both operations size their buffers by the modulus.
 */
#include "cryptomodule/front/rsa.h"

#include <algorithm>

#include "cryptomodule/api/public_key.h"
#include "cryptomodule/front/failure.h"
#include "cryptomodule/front/numbers.h"

namespace zevra_crypt {
namespace {

constexpr size_t kLargestModulusWords = 4096 / 32;

using numbers::significant;
using numbers::store;
using numbers::wordsOf;

}  // namespace

void RsaKey::Wipe::operator()(_kstKeyRSAPrvCRT* record) const noexcept {
    platform::wipe(record, sizeof *record);
    delete record;
}

RsaKey::RsaKey(const RsaNumbers& values)
    : record_(new _kstKeyRSAPrvCRT()), modulusBytes_(significant(values.n).size()) {
    // The record splits the modulus's words in halves, so an odd count gets a zero word on top.
    const size_t words = (wordsOf(values.n) + 1) / 2 * 2;
    // Refuses an n that is empty or all zeros, and one over 128 words. A 33-word modulus was
    // rounded up to 34 and passes.
    if (words == 0 || words > kLargestModulusWords) {
        throw Failure(CRYPT_ERR_INVALID_PARAMETER);
    }
    // If a store below throws, record_ is already constructed, so its deleter still wipes what was
    // written.
    _kstKeyRSAPrvCRT& record = *record_;
    store(record.n, values.n, words);
    store(record.e, values.e);
    store(record.d, values.d);
    store(record.p, values.p);
    store(record.q, values.q);
    // Padded to exactly half the modulus's words, because the module compares these lengths; e, d,
    // p and q take only the words they need.
    store(record.dP, values.dP, words / 2);
    store(record.dQ, values.dQ, words / 2);
    store(record.qInv, values.qInv, words / 2);
}

RsaKey::RsaKey(RsaKey&&) noexcept = default;
RsaKey& RsaKey::operator=(RsaKey&&) noexcept = default;
RsaKey::~RsaKey() = default;

platform::Bytes signDigestV15(const RsaKey& key, AlgorithmID hash, platform::ByteView digest) {
    platform::Bytes signature(key.modulusBytes());
    _KOctetString out{static_cast<uint32_t>(signature.size()), signature.data()};
    const _KOctetString in = numbers::input(digest);
    check(NonHashPubSignRSACRT(&out, &in, &key.record(), hash));
    signature.resize(out.length);
    return signature;
}

platform::SecretBytes decryptV15(const RsaKey& key, platform::ByteView block) {
    // The padding makes the message shorter than the modulus, so this is room enough; out.length
    // then gives the real size.
    platform::SecretBytes message(std::max<size_t>(key.modulusBytes(), 1));
    _KOctetString out{static_cast<uint32_t>(message.size()), message.data()};
    const _KOctetString in = numbers::input(block);
    check(PubdecryptRSACRT_PKCS1_V15(&out, &in, &key.record()));
    message.resize(out.length);
    return message;
}

}  // namespace zevra_crypt
