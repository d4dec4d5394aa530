#include "common/tls_credentials.h"

#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include <stdexcept>

#include "platform/files.h"

namespace common {
namespace {

constexpr std::size_t kMaxFileSize = 1U << 20;

[[noreturn]] void refuse(const platform::Path& file, const char* reason) {
    ERR_clear_error();
    throw std::runtime_error("the TLS credentials " + file.string() + " " + reason);
}

}  // namespace

TlsCredentials TlsCredentials::load(const platform::Path& file,
                                    const platform::SecretString& password) {
    const auto der = platform::readSecretFile(file, kMaxFileSize);
    if (!der) {
        refuse(file, "cannot be read; jxQMSetup makes them");
    }
    const auto bundle = crypto::fromDer<PKCS12_free>(d2i_PKCS12, *der, crypto::Tail::Allowed);
    if (!bundle) {
        refuse(file, "are no PKCS#12 file");
    }
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    STACK_OF(X509)* authorities = nullptr;
    const int parsed =
        PKCS12_parse(bundle.get(), password.c_str(), &key, &certificate, &authorities);
    TlsCredentials credentials{crypto::Key(key), crypto::Certificate(certificate),
                               crypto::CertificateList(authorities)};
    if (parsed != 1) {
        refuse(file, "do not open with their password");
    }
    if (!credentials.key || !credentials.certificate) {
        refuse(file, "lack the key or the certificate");
    }
    return credentials;
}

std::string TlsCredentials::rootPem() const {
    const int count = sk_X509_num(authorities.get());
    return count > 0 ? crypto::toPem(*sk_X509_value(authorities.get(), count - 1)) : "";
}

}  // namespace common
