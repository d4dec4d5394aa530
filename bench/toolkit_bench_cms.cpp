/*
 * Signs a series of short texts with OpenSSL alone and gives the seconds of the fastest round.
 * Each round starts from the files: it reads the certificate and the encrypted key, decrypts the
 * key once, then passes both to signedInBase64() for each text. The clock covers all of this, so
 * the cost of opening the key weighs most on short lists. A step that fails throws
 * std::runtime_error, so no time comes back for unfinished work.
 */
#include "bench/toolkit_bench_cms.h"

#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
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
    // Without CMS_DETACHED the message carries the text. CMS_BINARY keeps its bytes as they are,
    // without changing line ends, and CMS_NOSMIMECAP leaves out the attribute that lists the
    // signer's ciphers.
    const platform::CHandle<CMS_ContentInfo, CMS_ContentInfo_free> message(
        CMS_sign(certificate, key, nullptr, content.get(), CMS_BINARY | CMS_NOSMIMECAP));
    require(message != nullptr, "OpenSSL did not sign");
    unsigned char* der = nullptr;
    const int size = i2d_CMS_ContentInfo(message.get(), &der);
    require(size > 0, "OpenSSL did not encode");
    // Four characters for each three bytes begun: 1,000 bytes give 4 * 334 = 1,336.
    // EVP_EncodeBlock() adds a null, which falls on the string's own terminator.
    std::string base64(static_cast<size_t>(4 * ((size + 2) / 3)), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), der, size);
    OPENSSL_free(der);
    return base64;
}

std::vector<unsigned char> contentOf(const std::string& file) {
    std::ifstream input(file, std::ios::binary);
    require(input.good(), "a file of the pair is missing");
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

}  // namespace

double secondsToSignWithCms(const std::string& certificateFile, const std::string& keyFile,
                            const std::string& password, int items, int rounds) {
    // SEED, the key file's cipher, is in the legacy provider.
    OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
    // Returned as it is when `rounds` is 0 or less.
    double best = std::numeric_limits<double>::infinity();
    for (int round = 0; round < rounds; ++round) {
        // Declared before the clock starts, so the products are freed after it has stopped.
        std::vector<std::string> products;
        const auto start = std::chrono::steady_clock::now();
        const std::vector<unsigned char> certificate = contentOf(certificateFile);
        const std::vector<unsigned char> key = contentOf(keyFile);
        const unsigned char* next = certificate.data();
        const platform::CHandle<X509, X509_free> signer(
            d2i_X509(nullptr, &next, static_cast<long>(certificate.size())));
        // d2i_X509() has moved `next` past the certificate, so it is set anew for the key.
        next = key.data();
        const platform::CHandle<X509_SIG, X509_SIG_free> sealed(
            d2i_X509_SIG(nullptr, &next, static_cast<long>(key.size())));
        require(signer != nullptr && sealed != nullptr, "OpenSSL cannot read the pair");
        const platform::CHandle<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free> opened(
            PKCS8_decrypt(sealed.get(), password.c_str(), static_cast<int>(password.size())));
        require(opened != nullptr, "OpenSSL cannot decrypt the key");
        const platform::CHandle<EVP_PKEY, EVP_PKEY_free> privateKey(EVP_PKCS82PKEY(opened.get()));
        require(privateKey != nullptr, "OpenSSL cannot read the key");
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
