// Opening a key file with the toolkit, against OpenSSL on the same file.
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <cstring>
#include <stdexcept>

#include "bench/report.h"
#include "pkitoolkit/src/crypto/pbes.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "platform/c_handle.h"
#include "tests/support/command.h"
#include "tests/support/temp_home.h"

namespace {

char password[] = "secret!123";

void freeSequence(ASN1_SEQUENCE_ANY* sequence) {
    sk_ASN1_TYPE_pop_free(sequence, ASN1_TYPE_free);
}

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

// The same steps with OpenSSL: the PKCS #8 envelope decrypted, then the RSA key's numbers read.
// Not d2i_PKCS8PrivateKey_bio, which also sets up OpenSSL's key decoders on every call and tries
// the password with each of them.
void openWithOpenssl(const ByteArray& file) {
    const unsigned char* next = file.data();
    const platform::CHandle<X509_SIG, X509_SIG_free> sealed(
        d2i_X509_SIG(nullptr, &next, static_cast<long>(file.length())));
    const platform::CHandle<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free> info(
        sealed ? PKCS8_decrypt(sealed.get(), password, static_cast<int>(strlen(password)))
               : nullptr);
    const unsigned char* key = nullptr;
    int size = 0;
    if (!info || PKCS8_pkey_get0(nullptr, &key, &size, nullptr, info.get()) != 1) {
        throw std::runtime_error("OpenSSL cannot open the key file");
    }
    const platform::CHandle<ASN1_SEQUENCE_ANY, freeSequence> numbers(
        d2i_ASN1_SEQUENCE_ANY(nullptr, &key, size));
    constexpr int kNumbers = 9;  // The version, then n, e, d, p, q, dP, dQ and qInv.
    if (!numbers || sk_ASN1_TYPE_num(numbers.get()) != kNumbers) {
        throw std::runtime_error("OpenSSL cannot read the key");
    }
    for (int i = 0; i < kNumbers; ++i) {
        const ASN1_TYPE* number = sk_ASN1_TYPE_value(numbers.get(), i);
        if (number->type != V_ASN1_INTEGER ||
            !platform::CHandle<BIGNUM, BN_free>(
                ASN1_INTEGER_to_BN(number->value.integer, nullptr))) {
            throw std::runtime_error("OpenSSL cannot read the key");
        }
    }
}

}  // namespace

int main() {
    OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
    const ByteArray file = makeKeyFile();
    bench::report(
        "Toolkit: open a key file", bench::secondsPerCall([&] { openWithToolkit(file); }) * 1e6,
        "PKCS8_decrypt and the key's numbers",
        bench::secondsPerCall([&] { openWithOpenssl(file); }) * 1e6, "µs", bench::atMost(1.5));
}
