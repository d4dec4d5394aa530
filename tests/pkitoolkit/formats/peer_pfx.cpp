// OpenSSL alone: the toolkit's headers do not meet OpenSSL's in one source file.
#include "tests/pkitoolkit/formats/peer_pfx.h"

#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "platform/c_handle.h"

namespace test {
namespace {

// The key bag, the certificate's safe and the MAC share this count.
constexpr int kIterations = 2048;

template <class T, auto Free>
using Owned = platform::CHandle<T, Free>;

// Frees the bags along with their list. The handle takes a function of one argument, and the
// library's call needs two.
void freeBags(STACK_OF(PKCS12_SAFEBAG) * bags) {
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
}

void freeSafes(STACK_OF(PKCS7) * safes) {
    sk_PKCS7_pop_free(safes, PKCS7_free);
}

// Hands the value back, so a call that may fail can be wrapped where its result is used. Null
// becomes an exception, which ends the making of the file at the first failed step.
template <class T>
T* required(T* value, const char* what) {
    if (value == nullptr) {
        throw std::runtime_error(std::string("OpenSSL could not make ") + what);
    }
    return value;
}

template <class T>
T* readPem(const std::string& path, T* (*read)(FILE*, T**, pem_password_cb*, void*)) {
    // The handle closes the file on return and also when parsing throws.
    const Owned<FILE, std::fclose> file(required(std::fopen(path.c_str(), "r"), path.c_str()));
    // No callback or password is passed, so the key is expected in unencrypted PEM.
    return required(read(file.get(), nullptr, nullptr, nullptr), path.c_str());
}

// Takes the bag over.
STACK_OF(PKCS12_SAFEBAG) * bagsOf(PKCS12_SAFEBAG* bag) {
    STACK_OF(PKCS12_SAFEBAG)* bags = required(sk_PKCS12_SAFEBAG_new_null(), "a list of bags");
    sk_PKCS12_SAFEBAG_push(bags, bag);
    // The key and the certificate go through here in turn and get the same identifier, by which a
    // reader can pair them. The list holds a pointer, so an attribute added after the push still
    // reaches the bag.
    unsigned char id[] = {1, 0, 0, 0};
    PKCS12_add_localkeyid(bag, id, sizeof id);
    return bags;
}

}  // namespace

platform::Bytes pfxWithSalts(const std::string& name, const char* password, size_t saltSize) {
    // A context of its own keeps the legacy provider out of the process-wide one. Declared first,
    // it is destroyed last, after the handles to the objects made in it.
    const Owned<OSSL_LIB_CTX, OSSL_LIB_CTX_free> context(OSSL_LIB_CTX_new());
    // 40-bit RC2 lives in the legacy provider. Loading any provider by name stops the default one
    // from being loaded by itself, so both are asked for.
    OSSL_PROVIDER* legacy = required(OSSL_PROVIDER_load(context.get(), "legacy"), "legacy");
    OSSL_PROVIDER* standard = required(OSSL_PROVIDER_load(context.get(), "default"), "default");
    const Owned<X509, X509_free> certificate(readPem(name + ".pem", PEM_read_X509));
    const Owned<EVP_PKEY, EVP_PKEY_free> key(readPem(name + ".key", PEM_read_PrivateKey));
    const Owned<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free> keyInfo(
        required(EVP_PKEY2PKCS8(key.get()), "PKCS #8"));
    const platform::Bytes salt(saltSize, 0xA5);
    // The library's functions take the salt through a pointer to non-const.
    auto* saltBytes = const_cast<unsigned char*>(salt.data());
    const int saltLength = static_cast<int>(salt.size());

    // A password length of -1 makes OpenSSL measure the string up to its terminating zero.
    const Owned<STACK_OF(PKCS12_SAFEBAG), freeBags> keyBags(
        bagsOf(required(PKCS12_SAFEBAG_create_pkcs8_encrypt_ex(
                            NID_pbe_WithSHA1And3_Key_TripleDES_CBC, password, -1, saltBytes,
                            saltLength, kIterations, keyInfo.get(), context.get(), nullptr),
                        "a shrouded key bag")));
    const Owned<STACK_OF(PKCS12_SAFEBAG), freeBags> certificateBags(
        bagsOf(required(PKCS12_SAFEBAG_create_cert(certificate.get()), "a certificate bag")));
    const Owned<STACK_OF(PKCS7), freeSafes> safes(required(sk_PKCS7_new_null(), "safes"));
    // The safe holds an encoded and encrypted copy of the bags, so certificateBags still frees the
    // originals, while the safe itself now belongs to the list.
    sk_PKCS7_push(safes.get(),
                  required(PKCS12_pack_p7encdata_ex(NID_pbe_WithSHA1And40BitRC2_CBC, password, -1,
                                                    saltBytes, saltLength, kIterations,
                                                    certificateBags.get(), context.get(), nullptr),
                           "an encrypted safe"));
    sk_PKCS7_push(safes.get(), required(PKCS12_pack_p7data(keyBags.get()), "a safe"));
    const Owned<PKCS12, PKCS12_free> file(
        required(PKCS12_add_safes_ex(safes.get(), 0, context.get(), nullptr), "a file"));
    // The MAC comes last because it is computed over the finished safes.
    if (PKCS12_set_mac(file.get(), password, -1, saltBytes, saltLength, kIterations, EVP_sha1()) !=
        1) {
        throw std::runtime_error("OpenSSL could not make the MAC");
    }
    unsigned char* der = nullptr;
    // Given a null pointer, the encoder allocates the buffer itself. A failure returns a negative
    // length, which the next line turns into an empty result.
    const int length = i2d_PKCS12(file.get(), &der);
    platform::Bytes bytes(der, der + std::max(length, 0));
    OPENSSL_free(der);
    OSSL_PROVIDER_unload(standard);
    OSSL_PROVIDER_unload(legacy);
    return bytes;
}

}  // namespace test
