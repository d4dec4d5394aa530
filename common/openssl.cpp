#include "common/openssl.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/provider.h>

#include "common/crypto.h"

namespace crypto {
namespace {

template <typename Object>
std::string pemText(int (*write)(BIO*, const Object*), const Object& object) {
    const platform::CHandle<BIO, BIO_free> memory(BIO_new(BIO_s_mem()));
    require(memory && write(memory.get(), &object) == 1, "PEM encoding fail");
    char* text = nullptr;
    const auto size = static_cast<std::size_t>(BIO_get_mem_data(memory.get(), &text));
    return {text, size};
}

}  // namespace

void freeCertificates(STACK_OF(X509) * list) {
    sk_X509_pop_free(list, X509_free);
}

OSSL_LIB_CTX* libraryContext() {
    // Never freed: keys and threads may use it until the process ends.
    static OSSL_LIB_CTX* const context = [] {
        OSSL_LIB_CTX* created = OSSL_LIB_CTX_new();
        require(created != nullptr, "OSSL_LIB_CTX_new");
        OSSL_PROVIDER_load(created, "default");
        OSSL_PROVIDER_load(created, "legacy");  // Without it, SEED is an unsupported algorithm.
        return created;
    }();
    return context;
}

void require(bool succeeded, const char* message) {
    if (!succeeded) {
        ERR_clear_error();  // A stale entry would be taken for a TLS failure on this thread.
        throw CryptoException(message);
    }
}

std::string toPem(const X509& certificate) {
    return pemText(PEM_write_bio_X509, certificate);
}

std::string publicKeyPem(const EVP_PKEY& key) {
    return pemText(PEM_write_bio_PUBKEY, key);
}

}  // namespace crypto
