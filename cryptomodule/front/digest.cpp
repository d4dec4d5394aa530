/*
 * Passes the data to the module's hash export and returns the digest.
 */
#include "cryptomodule/front/digest.h"

#include "cryptomodule/api/digests.h"
#include "cryptomodule/front/failure.h"
#include "cryptomodule/front/numbers.h"

namespace zevra_crypt {

platform::Bytes digest(AlgorithmID hash, platform::ByteView data) {
    constexpr size_t kLongestDigest = 64;
    platform::Bytes value(kLongestDigest);
    _KOctetString out{static_cast<uint32_t>(value.size()), value.data()};
    const _KOctetString in = numbers::input(data);
    check(::hash(&out, &in, hash));
    // out.length went in as the buffer's capacity and now holds the digest's size, for example 20
    // for SHA-1.
    value.resize(out.length);
    return value;
}

}  // namespace zevra_crypt
