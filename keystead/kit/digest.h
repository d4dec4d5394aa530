// Digests, MACs and random bytes. Failures are kit::Errors.
#pragma once

#include "keystead/kit/byte_string.h"
#include "keystead/kit/oids.h"

namespace keystead::kit {

enum class Digest { Md5, Sha1, Sha224, Sha256, Sha384, Sha512, Has160 };

Oid digestOid(Digest kind);
// Fails for an identifier that names no digest of the kit.
Digest digestByOid(Oid oid);
// The DER AlgorithmIdentifier, with NULL parameters.
ByteString digestAlgorithm(Digest kind);

ByteString digest(Digest kind, ByteView data);
// The DER DigestInfo of the data's digest: what PKCS #1 v1.5 signs.
ByteString digestInfo(Digest kind, ByteView data);
// The DER DigestInfo of a digest made already.
ByteString digestInfoOfDigest(Digest kind, ByteView digest);

// Not for HAS-160.
ByteString hmac(Digest kind, ByteView key, ByteView data);
// CBC-MAC under the first 8 key bytes; 1 to 8 zero bytes complete the data.
ByteString desMac(ByteView key, ByteView data);

ByteString randomBytes(size_t count);

}  // namespace keystead::kit
