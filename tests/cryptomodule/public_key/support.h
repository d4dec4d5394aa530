// Moves numbers and keys between the module's records and OpenSSL, without the module's help.
#pragma once

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <array>
#include <memory>
#include <string>

#include "cryptomodule/api/arithmetic.h"
#include "cryptomodule/api/module.h"
#include "cryptomodule/api/public_key.h"
#include "platform/bytes.h"
#include "platform/c_handle.h"

namespace test {

using platform::Bytes;
using platform::ByteView;
using Bn = platform::CHandle<BIGNUM, BN_free>;
using EcKey = platform::CHandle<EC_KEY, EC_KEY_free>;
using EcPoint = platform::CHandle<EC_POINT, EC_POINT_free>;

BN_CTX* bnContext();
Bn bn(const _KLongInteger& record);
_KLongInteger number(const BIGNUM* value);
_KLongInteger number(const std::string& hex);
_KLongInteger sum(const _KLongInteger& a, const _KLongInteger& b);

/// Upper case, in whole bytes; "0" for zero.
std::string hexOf(const _KLongInteger& record);
Bytes bytesOf(const _KLongInteger& record, size_t size);

Bytes digest(const EVP_MD* hash, ByteView message);

/// An input record with its bytes.
class Input {
public:
    explicit Input(ByteView bytes);
    explicit Input(std::string_view text) : Input(platform::asBytes(text)) {}
    Input(const Input&) = delete;

    operator const _KOctetString*() const { return &record_; }
    ByteView bytes() const { return {record_.data, record_.length}; }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    _KOctetString record_;
};

/// An output record with room for any result.
class Output {
public:
    Output() = default;
    Output(const Output&) = delete;

    operator _KOctetString*() { return &record_; }
    Bytes bytes() const { return {record_.data, record_.data + record_.length}; }

private:
    std::array<uint8_t, 4096> buffer_{};
    _KOctetString record_{0, buffer_.data()};
};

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
