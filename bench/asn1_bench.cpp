// Decoding certificates and CRLs, against OpenSSL on the same bytes.
#include <openssl/x509v3.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <stdexcept>

#include "bench/report.h"
#include "pkitoolkit/src/asn1/modules/x509.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "pkitoolkit/src/x509/extensions/key_identifiers.h"
#include "pkitoolkit/src/x509/extensions/policies.h"
#include "platform/c_handle.h"
#include "tests/pkitoolkit/asn1/coding.h"
#include "tests/support/command.h"
#include "tests/support/temp_home.h"

namespace {

using platform::Bytes;

Bytes makeCertificate() {
    const test::TempHome home;
    return platform::toBytes(test::openssl(
        "req -x509 -newkey rsa:2048 -nodes -keyout key.pem -outform DER "
        "-subj /C=KR/O=Zevra/OU=Practice/OU=Personal/CN=Subscriber "
        "-addext keyUsage=digitalSignature -addext certificatePolicies=1.2.410.200004.5.1.1.5"));
}

Bytes makeCrl(const QMPKI::Certificate& issuer, int entries) {
    const QMPKI::TBSCertificate& tbs = issuer.get_tbsCertificate();
    const QMPKI::Time& time = tbs.get_validity().get_notBefore();
    const uint8_t keyCompromise[] = {0x0A, 0x01, 0x01};
    const QMPKI::Extensions reason{{"2.5.29.21", OssString(sizeof keyCompromise, keyCompromise)}};

    QMPKI::TBSCertList list(tbs.get_signature(), tbs.get_subject(), time);
    list.set_version(QMPKI::Version_values::v2);
    for (int i = 0; i < entries; ++i) {
        list.ensure_revokedCertificates().push_back({OssHugeInt(0x10000000 + i), time, reason});
    }
    return test::encode<QMPKI::CertificateList_PDU>(
        {std::move(list), issuer.get_algorithm(), issuer.get_signature()});
}

void require(bool condition, const char* message) {
    if (!condition) {
        throw std::runtime_error(message);
    }
}

// Decoding a certificate and reading what a caller reads of it: the names, the validity, the serial
// number, the extensions and the key.
double ourCertificateSeconds(const Bytes& der) {
    const ByteArray encoding(der);
    return bench::secondsPerCall([&] {
        QMPKI::X509Certificate certificate;
        certificate.decode(encoding);
        int critical = 0;
        bool ca = false;
        int pathLength = 0;
        ByteArray identifier;
        RSAPublicKey key;
        require(*certificate.getSubjectDN() != 0 && *certificate.getIssuerName() != 0 &&
                    *certificate.getNotBefore() != 0 && *certificate.getNotAfter() != 0 &&
                    *certificate.getSerialNumber() != 0 &&
                    certificate.getKeyUsage(&critical) != nullptr &&
                    certificate.getCertificatePolicies()->getCertficatePolicyCount() == 1,
                "the toolkit misread the certificate");
        certificate.getBasicConstraints(&ca, &pathLength);
        if (const auto* subjectKeyId = certificate.getSubjectKeyID()) {
            subjectKeyId->getSubjectKeyIdentifier(&identifier);
        }
        if (const auto* authorityKeyId = certificate.getAuthorityKeyId()) {
            authorityKeyId->getKeyIdentifier(&identifier);
        }
        certificate.getSubjectPublicKey(&key);
    });
}

// Null when the certificate lacks the extension.
template <typename T, auto free>
platform::CHandle<T, free> extensionOf(X509* certificate, int nid) {
    return platform::CHandle<T, free>(
        static_cast<T*>(X509_get_ext_d2i(certificate, nid, nullptr, nullptr)));
}

double theirCertificateSeconds(const Bytes& der) {
    return bench::secondsPerCall([&] {
        const unsigned char* input = der.data();
        const platform::CHandle<X509, X509_free> certificate(
            d2i_X509(nullptr, &input, std::ssize(der)));
        require(certificate != nullptr, "OpenSSL cannot decode the sample");
        X509* x509 = certificate.get();
        char subject[256];
        char issuer[256];
        std::tm notBefore{};
        std::tm notAfter{};
        X509_NAME_oneline(X509_get_subject_name(x509), subject, sizeof subject);
        X509_NAME_oneline(X509_get_issuer_name(x509), issuer, sizeof issuer);
        ASN1_TIME_to_tm(X509_get0_notBefore(x509), &notBefore);
        ASN1_TIME_to_tm(X509_get0_notAfter(x509), &notAfter);
        const platform::CHandle<BIGNUM, BN_free> serial(
            ASN1_INTEGER_to_BN(X509_get0_serialNumber(x509), nullptr));
        char* serialText = BN_bn2hex(serial.get());
        OPENSSL_free(serialText);
        const auto policies = extensionOf<CERTIFICATEPOLICIES, CERTIFICATEPOLICIES_free>(
            x509, NID_certificate_policies);
        require(policies && sk_POLICYINFO_num(policies.get()) == 1, "OpenSSL misread the policies");
        extensionOf<ASN1_BIT_STRING, ASN1_BIT_STRING_free>(x509, NID_key_usage);
        extensionOf<BASIC_CONSTRAINTS, BASIC_CONSTRAINTS_free>(x509, NID_basic_constraints);
        extensionOf<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free>(x509, NID_subject_key_identifier);
        extensionOf<AUTHORITY_KEYID, AUTHORITY_KEYID_free>(x509, NID_authority_key_identifier);
        require(X509_get0_pubkey(x509) != nullptr, "OpenSSL misread the key");
    });
}

template <typename Pdu>
double ourSeconds(const Bytes& der) {
    return bench::secondsPerCall([&] { test::decode<Pdu>(der); });
}

template <typename T, auto decode, auto release>
double theirSeconds(const Bytes& der) {
    return bench::secondsPerCall([&] {
        const unsigned char* input = der.data();
        if (!platform::CHandle<T, release>(decode(nullptr, &input, std::ssize(der)))) {
            throw std::runtime_error("OpenSSL cannot decode the sample");
        }
    });
}

}  // namespace

int main() {
    const Bytes certificate = makeCertificate();
    bench::report("Toolkit: decode a certificate and read its fields",
                  ourCertificateSeconds(certificate) * 1e6, "d2i_X509 and its getters",
                  theirCertificateSeconds(certificate) * 1e6, "µs", bench::atMost(1));

    const auto issuer = test::decode<QMPKI::Certificate_PDU>(certificate);
    const Bytes crl = makeCrl(issuer, 100'000);
    const Bytes quarterCrl = makeCrl(issuer, 25'000);
    // The two lengths take turns, so that a burst of other load on the machine does not fall on
    // one of them alone.
    double whole = std::numeric_limits<double>::infinity();
    double quarter = whole;
    for (int turn = 0; turn < 3; ++turn) {
        whole = std::min(whole, ourSeconds<QMPKI::CertificateList_PDU>(crl) * 1e3);
        quarter = std::min(quarter, ourSeconds<QMPKI::CertificateList_PDU>(quarterCrl) * 1e3);
    }
    bench::report("Toolkit: decode a CRL of 100,000 entries", whole, "d2i_X509_CRL",
                  theirSeconds<X509_CRL, d2i_X509_CRL, X509_CRL_free>(crl) * 1e3, "ms",
                  bench::atMost(1.5));

    // Linear growth gives 4, quadratic 16.
    bench::report("Toolkit: decode a CRL four times as long", whole, "25,000 entries", quarter,
                  "ms", bench::atMost(6));
}
