// What the tests of the protocol clients share.
#pragma once

#include <chrono>
#include <string>

#include "pkitoolkit/src/service/cmp/cmp_client.h"
#include "pkitoolkit/src/util/http_pki.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "tests/pkitoolkit/expect_failure.h"
#include "tests/pkitoolkit/practice_pki.h"
#include "tests/support/command.h"

namespace test {

inline constexpr char kPassword[] = "practice!1";
inline constexpr char kSha256[] = "2.16.840.1.101.3.4.2.1";
inline constexpr char kSha256WithRsa[] = "1.2.840.113549.1.1.11";

/// The key as openssl encrypts it under `kPassword`.
inline ByteArray keyFileOf(platform::ByteView keyInfo) {
    writeFile("plain.key", keyInfo);
    return ByteArray(openssl(std::string("pkcs8 -topk8 -inform DER -in plain.key -outform DER ") +
                             "-v1 PBE-SHA1-3DES -passout " +
                             quote(std::string("pass:") + kPassword)));
}

inline void writePem(const std::string& file, platform::ByteView certificate) {
    writeFile("certificate.der", certificate);
    openssl("x509 -inform DER -in certificate.der -out " + file);
}

/// Leaves the authority's two certificates in "cas.pem".
inline void writeTrustedCas(const PracticeAuthority& authority) {
    writeFile("cas.pem",
              readText(authority.folder() / "root.pem") + readText(authority.folder() / "ca.pem"));
}

/// The time-out of a client that keeps no setting.
constexpr std::chrono::seconds kDefaultTimeout{30};
/// What shortenTimeout sets: a stalling server costs that much, and a loaded machine's authority
/// still answers the steps before the fault within it.
constexpr std::chrono::seconds kShortTimeout{3};

/// For clients made afterwards.
inline void shortenTimeout() {
    writeFile(home() / "etc/zevra/zevra.conf",
              "[PkiToolkit]\nTimeout=" + std::to_string(kShortTimeout.count()) + "\n");
}

inline std::string utf8(const ByteArray& text) {
    return platform::toUtf8(text.text());
}

inline ByteArray derOf(const QMPKI::X509Certificate& certificate) {
    ByteArray der;
    certificate.getEncoded(&der);
    return der;
}

/// The authority's HTTP service wants its session cookie, which a CMP client then sends.
inline void logInToCmpService(const PracticePki& pki) {
    HttpPki http;
    http.setIsCMP(true);
    const ByteArray form("username=kim&password=practice");
    ByteArray page;
    const std::string address =
        std::string("http://") + pki.host() + ":" + std::to_string(pki.httpPort());
    ASSERT_TRUE(http.request(HttpContentType::kForm, HttpContentType::kBinary, address.c_str(),
                             &form, &page));
}

/// Prepares `update` to renew the pairs that `first` was issued, with their keys in memory.
inline void renewsPairsOf(CMP& update, CMP& first, CMP_PROTOCOL protocol) {
    update.setCMPProtocol(protocol);
    update.setOldSignCert(first.getSignCert());
    update.setOldKmCert(first.getKmCert());
    update.setOldSignPrivateKey(first.getSignEncPrivateKey(), kPassword);
    update.setOldKmPrivateKey(first.getKmEncPrivateKey(), kPassword);
}

/// The public key that openssl takes from a key file under `kPassword`, as PEM.
inline std::string publicKeyOfKeyFile(const ByteArray& encryptedKey) {
    writeFile("key.der", encryptedKey.view());
    return openssl(std::string("pkey -inform DER -in key.der -pubout -passin ") +
                   quote(std::string("pass:") + kPassword));
}

/// The same from a certificate.
inline std::string publicKeyOfCertificate(const QMPKI::X509Certificate& certificate) {
    writeFile("certificate.der", derOf(certificate).view());
    return openssl("x509 -inform DER -in certificate.der -noout -pubkey");
}

}  // namespace test

/// What a getter writes into its last argument: OUTPUT_OF(tsa.getGenTime).
#define OUTPUT_OF(getter, ...)                       \
    [&] {                                            \
        ByteArray output;                            \
        getter(__VA_ARGS__ __VA_OPT__(, ) & output); \
        return output;                               \
    }()
