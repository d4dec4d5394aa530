// Decoding certificates and CRLs, against OpenSSL on the same bytes.
#include <openssl/x509.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "bench/report.h"
#include "pkitoolkit/src/asn1/modules/x509.h"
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
    bench::report("Toolkit: decode a certificate",
                  ourSeconds<QMPKI::Certificate_PDU>(certificate) * 1e6, "d2i_X509",
                  theirSeconds<X509, d2i_X509, X509_free>(certificate) * 1e6, "µs",
                  bench::atMost(1));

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
