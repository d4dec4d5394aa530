#include "utilities/setup/local_authority.h"

#include <openssl/ec.h>
#include <openssl/pkcs12.h>
#include <openssl/x509v3.h>

#include <span>

#include "common/openssl.h"
#include "platform/bytes.h"

namespace setup {
namespace {

using crypto::Certificate;
using crypto::Key;
using crypto::require;

constexpr int kValidDays = 3650;
constexpr int kBackdatedDays = 2;  // For a clock that is corrected after the installation.
constexpr int kSerialBits = 127;

struct Extension {
    const char* name;
    const char* value;
};

constexpr Extension kRootExtensions[] = {
    {"basicConstraints", "critical,CA:TRUE,pathlen:0"},
    {"keyUsage", "critical,keyCertSign,cRLSign"},
    {"extendedKeyUsage", "serverAuth"},
    {"nameConstraints", "critical,permitted;DNS:localhost,permitted;IP:127.0.0.1/255.255.255.255"},
    {"subjectKeyIdentifier", "hash"},
};

constexpr Extension kServerExtensions[] = {
    {"basicConstraints", "critical,CA:FALSE"}, {"keyUsage", "critical,digitalSignature"},
    {"extendedKeyUsage", "serverAuth"},        {"subjectAltName", "DNS:localhost,IP:127.0.0.1"},
    {"subjectKeyIdentifier", "hash"},          {"authorityKeyIdentifier", "keyid:always"},
};

Key makeKey() {
    Key key(EVP_EC_gen("P-256"));
    require(key != nullptr, "key generation fail");
    return key;
}

bool addNamePart(X509& certificate, int type, std::string_view value) {
    return X509_NAME_add_entry_by_NID(X509_get_subject_name(&certificate), type, MBSTRING_UTF8,
                                      platform::asBytes(value).data(),
                                      static_cast<int>(value.size()), -1, 0) == 1;
}

bool setRandomSerial(X509& certificate) {
    const platform::CHandle<BIGNUM, BN_free> number(BN_new());
    return number && BN_rand(number.get(), kSerialBits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY) == 1 &&
           BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(&certificate)) != nullptr;
}

bool setValidity(X509& certificate) {
    return X509_time_adj_ex(X509_getm_notBefore(&certificate), -kBackdatedDays, 0, nullptr) &&
           X509_time_adj_ex(X509_getm_notAfter(&certificate), kValidDays, 0, nullptr);
}

Certificate makeUnsigned(std::string_view commonName, EVP_PKEY& key) {
    Certificate made(X509_new());
    require(made && X509_set_version(made.get(), X509_VERSION_3) == 1 && setRandomSerial(*made) &&
                setValidity(*made) && addNamePart(*made, NID_organizationName, "ZEVRA") &&
                addNamePart(*made, NID_commonName, commonName) &&
                X509_set_pubkey(made.get(), &key) == 1,
            "certificate creation fail");
    return made;
}

void issue(X509& certificate, std::span<const Extension> extensions, X509& issuer,
           EVP_PKEY& issuerKey) {
    X509V3_CTX context{};
    X509V3_set_ctx(&context, &issuer, &certificate, nullptr, nullptr, 0);
    for (const auto& [name, value] : extensions) {
        const platform::CHandle<X509_EXTENSION, X509_EXTENSION_free> extension(
            X509V3_EXT_nconf(nullptr, &context, name, value));
        require(extension && X509_add_ext(&certificate, extension.get(), -1) == 1, name);
    }
    require(X509_set_issuer_name(&certificate, X509_get_subject_name(&issuer)) == 1 &&
                X509_sign(&certificate, &issuerKey, EVP_sha256()) > 0,
            "certificate signing fail");
}

}  // namespace

platform::SecretBytes makeTlsCredentials(const platform::SecretString& password) {
    const Key rootKey = makeKey();
    const Certificate root = makeUnsigned("ZEVRA Global Root CA", *rootKey);
    issue(*root, kRootExtensions, *root, *rootKey);

    const Key serverKey = makeKey();
    const Certificate server = makeUnsigned("localhost", *serverKey);
    issue(*server, kServerExtensions, *root, *rootKey);

    const crypto::CertificateList authorities(sk_X509_new_null());
    require(authorities && X509_add_cert(authorities.get(), root.get(), X509_ADD_FLAG_UP_REF) == 1,
            "X509_add_cert");
    const platform::CHandle<PKCS12, PKCS12_free> bundle(PKCS12_create(
        password.c_str(), "jxQM", serverKey.get(), server.get(), authorities.get(), 0, 0, 0, 0, 0));
    require(bundle != nullptr, "PKCS12_create");
    return crypto::toDer(i2d_PKCS12, *bundle);
}

}  // namespace setup
