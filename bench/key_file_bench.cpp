// Opening a key file with the toolkit, against OpenSSL on the same file.
#include <openssl/pem.h>
#include <openssl/provider.h>

#include <stdexcept>

#include "bench/report.h"
#include "pkitoolkit/src/crypto/pbes.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "platform/c_handle.h"
#include "tests/support/command.h"
#include "tests/support/temp_home.h"

namespace {

char password[] = "secret!123";

ByteArray makeKeyFile() {
    const test::TempHome home;
    test::openssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out key.pem");
    return ByteArray(test::openssl(
        std::string("pkcs8 -topk8 -in key.pem -outform DER -v2 seed -v2prf hmacWithSHA1 -iter 1024 "
                    "-passout pass:") +
        password));
}

void openWithToolkit(const ByteArray& file) {
    PBES reader;
    RSAPrivateKey key;
    reader.setPassword(password);
    reader.decode(file);
    reader.getPriKey(&key);
}

void openWithOpenssl(const ByteArray& file) {
    const platform::CHandle<BIO, BIO_free> input(
        BIO_new_mem_buf(file.data(), static_cast<int>(file.length())));
    if (!platform::CHandle<EVP_PKEY, EVP_PKEY_free>(
            d2i_PKCS8PrivateKey_bio(input.get(), nullptr, nullptr, password))) {
        throw std::runtime_error("OpenSSL cannot open the key file");
    }
}

}  // namespace

int main() {
    OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
    const ByteArray file = makeKeyFile();
    bench::report(
        "Toolkit: open a key file", bench::secondsPerCall([&] { openWithToolkit(file); }) * 1e6,
        "d2i_PKCS8PrivateKey_bio", bench::secondsPerCall([&] { openWithOpenssl(file); }) * 1e6,
        "µs", bench::atMost(1.5));
}
