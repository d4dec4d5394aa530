// The bytes as a certificate and as a revocation list. Whatever decodes is asked every question,
// may only fail with the toolkit's exceptions, and must give back the bytes that it came as.
#include <cstdlib>

#include "pkitoolkit/src/crypto/ecdsa_keys.h"
#include "pkitoolkit/src/util/date_time.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "pkitoolkit/src/x509/certificate_contents.h"
#include "pkitoolkit/src/x509/crl.h"

namespace {

// True means only that the step didn't throw: a value the step returns is dropped. An exception of
// any other type passes through and ends the run.
template <class Step>
bool attempt(Step step) {
    try {
        step();
        return true;
    } catch (const QMPKI::PKIException&) {
        return false;
    }
}

// Takes null for an extension that the certificate lacks. The two conversions are tried
// separately, so a refusal by the first still lets the second run.
template <class Extension>
void describe(Extension* extension) {
    if (extension != nullptr) {
        attempt([&] { extension->toString(); });
        attempt([&] { extension->toExtension(); });
    }
}

void readCertificate(const ByteArray& der) {
    QMPKI::X509Certificate certificate;
    if (!attempt([&] { certificate.decode(der); })) {
        return;
    }
    ByteArray out;
    certificate.getEncoded(&out);
    // A prefix is enough, because bytes may follow the certificate: 500 bytes of certificate and 3
    // more still pass if the first 500 come back unchanged.
    if (!der.text().starts_with(out.text())) {
        std::abort();
    }
    // These getters run outside attempt, so once decode has succeeded an exception from them ends
    // the run.
    certificate.getKeyUsageString();
    certificate.getSerialNumber();
    certificate.getNotAfter();
    describe(certificate.getAuthorityKeyId());
    describe(certificate.getAuthorityInfoAccess());
    describe(certificate.getCertificatePolicies());
    describe(certificate.getCRLDistributionPoint());
    describe(certificate.getPolicyConstraints());
    attempt([&] { certificate.getHashAlgorithmOID(); });
    attempt([&] { return certificate.verifySSN("random", "8001011234567"); });
    attempt([&] { return certificate.isSelfSignedCA(); });
    attempt([&] {
        ECDSAPublicKey key;
        certificate.getSubjectPublicKey(&key);
        return certificate.verifySignature(&key);
    });
}

void readList(const ByteArray& der) {
    X509CRL list;
    if (!attempt([&] { list.decode(der); })) {
        return;
    }
    QMPKI::DateTime time;
    // Set beforehand, so getReasonString below has a defined value even if isRevoked throws before
    // writing one.
    CRL_REASON_FLAGS reason = kReasonUnspecified;
    ByteArray out;
    // Never decoded, so it holds no key that could have signed the list; a signature that verifies
    // with it aborts.
    const QMPKI::X509Certificate nobody;
    attempt([&] { list.getIssuer(); });
    attempt([&] { list.getNextUpdate(&time); });
    attempt([&] { list.getCRLNumber(&out); });
    attempt([&] { return list.isRevoked("0x010001", &time, &reason); });
    X509CRL::getReasonString(reason);
    attempt([&] {
        if (list.verifySignature(&nobody)) {
            std::abort();
        }
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteArray der(platform::ByteView(data, size));
    readCertificate(der);
    readList(der);
    return 0;
}
