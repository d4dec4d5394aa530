// RSA through the module's exports, with a private key in CRT form that is set up once and used
// for any number of operations. Every failure is a zevra_crypt::Failure with the module's code.
#pragma once

#include <cstdint>
#include <memory>

#include "cryptomodule/api/codes.h"
#include "cryptomodule/api/records.h"
#include "platform/bytes.h"
#include "platform/secret.h"

namespace zevra_crypt {

/// The numbers of an RSA private key (RSAPrivateKey of RFC 8017, A.1.2), each an unsigned
/// big-endian magnitude; leading zero bytes are allowed.
struct RsaNumbers {
    platform::ByteView n, e, d, p, q, dP, dQ, qInv;
};

class RsaKey {
public:
    /// Fails with CRYPT_ERR_INVALID_PARAMETER for a modulus above 4096 bits, or a CRT value longer
    /// than half the modulus.
    explicit RsaKey(const RsaNumbers& values);
    RsaKey(RsaKey&&) noexcept;
    RsaKey& operator=(RsaKey&&) noexcept;
    /// Wipes the record.
    ~RsaKey();

    /// The length of every signature and ciphertext.
    size_t modulusBytes() const { return modulusBytes_; }
    const _kstKeyRSAPrvCRT& record() const { return *record_; }

private:
    struct Wipe {
        void operator()(_kstKeyRSAPrvCRT* record) const noexcept;
    };
    std::unique_ptr<_kstKeyRSAPrvCRT, Wipe> record_;
    size_t modulusBytes_;
};

/// RSASSA-PKCS1-v1_5 over a finished digest; `hash` is one of CRYPT_HASH_*.
platform::Bytes signDigestV15(const RsaKey& key, AlgorithmID hash, platform::ByteView digest);

/// RSAES-PKCS1-v1_5. A block that does not decrypt fails with the module's code for it. Refused in
/// the approved mode.
platform::SecretBytes decryptV15(const RsaKey& key, platform::ByteView block);

}  // namespace zevra_crypt
