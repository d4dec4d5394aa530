// The programs' access to OpenSSL: their library context and owners for its handles.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

#include "platform/c_handle.h"
#include "platform/secret.h"

namespace crypto {

using Key = platform::CHandle<EVP_PKEY, EVP_PKEY_free>;
using Certificate = platform::CHandle<X509, X509_free>;

void freeCertificates(STACK_OF(X509) * list);
using CertificateList = platform::CHandle<STACK_OF(X509), freeCertificates>;

/// A private context with the legacy provider, which SEED needs. TLS never sees it.
OSSL_LIB_CTX* libraryContext();

/// Throws CryptoException with `message` unless the library's call succeeded.
void require(bool succeeded, const char* message);

/// DER through one of the library's i2d functions.
template <typename Object>
platform::SecretBytes toDer(int (*encode)(const Object*, unsigned char**), const Object& object) {
    const int size = encode(&object, nullptr);
    require(size > 0, "DER encoding fail");
    platform::SecretBytes der(size);
    unsigned char* out = der.data();
    require(encode(&object, &out) == size, "DER encoding fail");
    return der;
}

std::string toPem(const X509& certificate);
std::string publicKeyPem(const EVP_PKEY& key);

}  // namespace crypto
