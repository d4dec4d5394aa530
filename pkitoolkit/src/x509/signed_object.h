// What certificates, revocation lists and other signed structures of X.509 have in common.
#pragma once

#include <string_view>
#include <vector>

#include "pkitoolkit/src/asn1/modules/x509.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/log/logger.h"

namespace pkitoolkit {

// The elements of the constructed value at the start of `der`, each with its tag and length, as
// they were received: a signature covers those bytes, not their re-encoding. Empty if it is
// malformed.
PKI_API std::vector<platform::ByteView> elementsOf(platform::ByteView der);

// The whole bytes of a signature.
PKI_API platform::ByteView signatureBytes(const OssBitString& signature);

PKI_API RSAPublicKey publicKeyOf(const RSAPrivateKey& key);

// An ECDSA signature is taken in DER, or else raw. An algorithm that the toolkit's table lacks is
// `NoSuchAlgorithmException` 2005.
[[nodiscard]] PKI_API bool isValidSignature(const Logger& log, const OssEncOID& algorithm,
                                            PublicKey& key, const ByteArray& data,
                                            const OssBitString& signature,
                                            Site site = Site::current());

// An ECDSA signature comes in DER. Fails as `Signature` does.
PKI_API ByteArray makeSignature(const OssEncOID& algorithm, PrivateKey& key, const ByteArray& data);

// False for a DN that could lead a file name out of its folder.
PKI_API bool isFitAsFileName(std::string_view dn);

}  // namespace pkitoolkit
