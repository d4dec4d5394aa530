#include "bench/toolkit_bench_cms.h"

#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/c_handle.h"

namespace bench {
namespace {

void require(bool condition, const char* message) {
    if (!condition) {
        throw std::runtime_error(message);
    }
}

std::string signedInBase64(X509* certificate, EVP_PKEY* key, const std::string& text) {
    const platform::CHandle<BIO, BIO_free> content(
        BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    const platform::CHandle<CMS_ContentInfo, CMS_ContentInfo_free> message(
        CMS_sign(certificate, key, nullptr, content.get(), CMS_BINARY | CMS_NOSMIMECAP));
    require(message != nullptr, "OpenSSL did not sign");
    unsigned char* der = nullptr;
    const int size = i2d_CMS_ContentInfo(message.get(), &der);
    require(size > 0, "OpenSSL did not encode");
    std::string base64(static_cast<size_t>(4 * ((size + 2) / 3)), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), der, size);
    OPENSSL_free(der);
    return base64;
}

}  // namespace

double secondsToSignWithCms(std::span<const uint8_t> certificate, std::span<const uint8_t> key,
                            int items, int rounds) {
    const unsigned char* next = certificate.data();
    const platform::CHandle<X509, X509_free> signer(
        d2i_X509(nullptr, &next, static_cast<long>(certificate.size())));
    next = key.data();
    const platform::CHandle<EVP_PKEY, EVP_PKEY_free> privateKey(
        d2i_AutoPrivateKey(nullptr, &next, static_cast<long>(key.size())));
    require(signer != nullptr && privateKey != nullptr, "OpenSSL cannot read the pair");
    double best = std::numeric_limits<double>::infinity();
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::string> products;
        const auto start = std::chrono::steady_clock::now();
        for (int item = 0; item < items; ++item) {
            products.push_back(
                signedInBase64(signer.get(), privateKey.get(), "item " + std::to_string(item)));
        }
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace bench
