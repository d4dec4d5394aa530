// Moves numbers and keys between the module's records and OpenSSL, without the module's help.
#pragma once

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <string>
#include <vector>

#include "cryptomodule/bigint/natural.h"
#include "platform/c_handle.h"
#include "tests/cryptomodule/records.h"

namespace test {

using Bn = platform::CHandle<BIGNUM, BN_free>;
using EcKey = platform::CHandle<EC_KEY, EC_KEY_free>;
using EcPoint = platform::CHandle<EC_POINT, EC_POINT_free>;

BN_CTX* bnContext();
Bn bn(const _KLongInteger& record);
/// A number of the module's own arithmetic, as OpenSSL holds it.
inline Bn bn(const cryptomodule::Natural& value) {
    return Bn(BN_lebin2bn(reinterpret_cast<const uint8_t*>(value.data()),
                          static_cast<int>(value.width() * cryptomodule::kLimbBytes), nullptr));
}
_KLongInteger number(const BIGNUM* value);
_KLongInteger number(const std::string& hex);
_KLongInteger sum(const _KLongInteger& a, const _KLongInteger& b);
/// Nonces that a signature of group order `order` must refuse: 0, the order, the order plus
/// one, and the longest number that a record holds.
std::vector<_KLongInteger> noncesOutside(const _KLongInteger& order);

/// Upper case, in whole bytes; "0" for zero.
std::string hexOf(const _KLongInteger& record);
Bytes bytesOf(const _KLongInteger& record, size_t size);

Bytes digest(const EVP_MD* hash, ByteView message);

/// What PubVerify makes of a signature: the verdict, or the negated code when it gives none.
int verdictOf(AlgorithmID scheme, const void* signature, const void* pub,
              const _KOctetString* message, AlgorithmID hashId);

struct RsaKey {
    explicit RsaKey(int bits);

    platform::CHandle<RSA, RSA_free> peer;
    _KeyRSAPub pub;
    _KeyRSAPrv plain;
    _kstKeyRSAPrvCRT crt;
};

struct EcdsaKey {
    explicit EcdsaKey(const std::string& curveName);

    const EC_GROUP* group() const { return EC_KEY_get0_group(peer.get()); }
    _PointEC record(const EC_POINT* point) const;

    EcKey peer;
    _KeyECDSAPub pub{};
    _KeyECDSAPrv prv{};
};

struct TableRow {
    const char* name;
    bool binary;
    int32_t index;
};

/// The 34 built-in curves under OpenSSL's names.
std::vector<TableRow> tableRows();

}  // namespace test
