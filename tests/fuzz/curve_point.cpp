// Points and explicit curve parameters come from certificates. The input is the field kind, then
// modulus, a and b with a length byte each, then the encoded point.
#include <algorithm>
#include <cstdlib>
#include <span>

#include "cryptomodule/api/arithmetic.h"
#include "cryptomodule/api/public_key.h"

namespace {

using Rest = std::span<const uint8_t>;

_KOctetString take(Rest& rest, size_t size) {
    const Rest taken = rest.first(std::min(size, rest.size()));
    rest = rest.subspan(taken.size());
    return {static_cast<uint32_t>(taken.size()), const_cast<uint8_t*>(taken.data())};
}

uint8_t takeByte(Rest& rest) {
    return rest.empty() ? 0 : *take(rest, 1).data;
}

_KLongInteger takeNumber(Rest& rest) {
    constexpr size_t kLongest = 72;  // The field of sect571r1.
    const _KOctetString bytes = take(rest, takeByte(rest) % (kLongest + 1));
    _KLongInteger number;
    OctetString2IP(&number, &bytes);
    return number;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Rest rest(data, size);
    _KeyECDSAPub key{};
    _KCurveEC& curve = key.curve;
    curve.fieldKind = takeByte(rest) % 2;
    curve.p = curve.reduction.polynomial = takeNumber(rest);
    curve.a = takeNumber(rest);
    curve.b = takeNumber(rest);
    const _KOctetString encoded = take(rest, rest.size());
    if (kECPointDecompression(&key.Q, &encoded, &curve) != CRYPT_OK) {
        return 0;
    }
    if (kCheckPointInEC(&key.Q, &curve) != CRYPT_TRUE) {
        std::abort();
    }
    key.G = key.Q;
    curve.n = curve.p;
    const _SigECDSA signature{curve.a, curve.b};
    uint8_t verdict = 0;
    NonHashPubVerifyECDSA(&verdict, &signature, &key, &encoded);
    return 0;
}
