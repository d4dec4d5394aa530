// The programs' access to OpenSSL: their library context and owners for its handles.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <limits>
#include <string>

#include "platform/bytes.h"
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

/// Whether bytes may follow the object that fromDer reads.
enum class Tail { Refused, Allowed };

/// The object that one of the library's d2i functions reads from the start of `der`: null when the
/// bytes begin with none or, unless `tail` allows them, when any follow it. `rest`, when given,
/// receives the bytes that follow an object read.
template <auto release, typename Object>
platform::CHandle<Object, release> fromDer(Object* (*decode)(Object**, const unsigned char**, long),
                                           platform::ByteView der, Tail tail,
                                           platform::ByteView* rest = nullptr) {
    if (der.size() > static_cast<std::size_t>(std::numeric_limits<long>::max())) {
        return nullptr;
    }
    const unsigned char* next = der.data();
    platform::CHandle<Object, release> object(
        decode(nullptr, &next, static_cast<long>(der.size())));
    if (!object) {
        return nullptr;
    }
    const platform::ByteView after = der.subspan(static_cast<std::size_t>(next - der.data()));
    if (tail == Tail::Refused && !after.empty()) {
        return nullptr;
    }
    if (rest != nullptr) {
        *rest = after;
    }
    return object;
}

std::string toPem(const X509& certificate);
std::string publicKeyPem(const EVP_PKEY& key);

}  // namespace crypto
