// The RSA signature algorithms of a SignedData. An identifier that names none of them is
// `NoSuchAlgorithmException` 2008.
#pragma once

#include "pkitoolkit/src/crypto/rsa_keys.h"

namespace pkitoolkit::cms {

// PKCS #1 v1.5 with one digest. It works on finished digests, so that signers can share one.
struct RsaScheme {
    // By an identifier such as sha256WithRSAEncryption; rsaEncryption alone means SHA-1.
    static const RsaScheme& named(const Logger& log, const OssEncOID& algorithm);
    // By the two algorithms of a SignerInfo. The digest only counts beside rsaEncryption.
    static const RsaScheme& of(const Logger& log, const OssEncOID& digest,
                               const OssEncOID& signature);

    ByteArray sign(const ByteArray& digestValue, RSAPrivateKey& key, RSAPublicKey& publicKey) const;
    bool verify(const ByteArray& digestValue, RSAPublicKey& key,
                platform::ByteView signature) const;

    const OssEncOID& combined;
    const OssEncOID& digest;
};

}  // namespace pkitoolkit::cms
