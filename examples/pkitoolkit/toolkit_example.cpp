// A first program on libZEVRA_PKI_DLL.so: read a certificate, sign a text with its key as CMS
// SignedData, and verify what was written.
//
//   toolkit_example <certificate.der> <key.p8> <password> <signed.der>
//
// The key file is an EncryptedPrivateKeyInfo (PKCS #8) under SEED, as signPri.key in an NPKI folder
// is; `openssl pkcs8 -topk8 -v2 seed -v2prf hmacWithSHA1` makes one. The
// toolkit reports a failure by throwing a QMPKI::PKIException with a code and a text (CP949).
#include <cstdio>
#include <fstream>

#include "pkitoolkit/src/pkcs/cms/signed_data.h"
#include "pkitoolkit/src/util/byte_array.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "pkitoolkit/src/x509/certificate.h"

namespace {

using QMPKI::CMSSignedData;
using QMPKI::X509Certificate;

const ByteArray kContent("Pay 100 won to the bearer.");

void describe(const char* certificatePath) {
    X509Certificate certificate;
    certificate.decodeFile(certificatePath);
    std::printf("subject    %s\n", certificate.getSubjectDN());
    std::printf("issuer     %s\n", certificate.getIssuerName());
    std::printf("serial     %s\n", certificate.getSerialNumber());
    std::printf("valid      %s to %s\n", certificate.getNotBefore(), certificate.getNotAfter());
    std::printf("algorithm  %s\n", certificate.getSignatureAlgorithm());
    std::printf("key usage  %s\n", certificate.getKeyUsageString());
}

// With the content inside, wrapped in a ContentInfo, and the signer's certificate carried along.
ByteArray sign(const char* certificatePath, const char* keyPath, const char* password) {
    CMSSignedData message;
    message.setMakeContentInfoType(true);
    message.setContent(kContent, nullptr, true);
    message.setSignatureAlgorithm(kAlgSha256WithRsa);
    message.setSignerCertNKey(certificatePath, keyPath, password, kSameCertAdded);
    ByteArray der;
    message.sign(&der);
    return der;
}

// `verify` checks the signature alone; whether the signer's certificate is to be trusted is
// X509Certificate::validate's question.
bool verifies(const ByteArray& der) {
    CMSSignedData received;
    received.decode(der);
    return received.verify(ByteArray(), ByteArray(), 0);
}

void verify(const ByteArray& der) {
    CMSSignedData received;
    received.decode(der);
    ByteArray content;
    received.getContent(&content);
    std::printf("content    %s\n", content.c_str());
    std::printf("signer     %s\n", received.getSignerDN(0));
    std::printf("verified   %s\n", verifies(der) ? "yes" : "no");

    // The same message with one letter of its content changed.
    ByteArray forged(der);
    forged.set(static_cast<unsigned>(forged.text().find("100")), '9');
    std::printf("forgery    %s\n", verifies(forged) ? "verified" : "refused");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s certificate.der key.p8 password signed.der\n", argv[0]);
        return 2;
    }
    try {
        describe(argv[1]);
        const ByteArray der = sign(argv[1], argv[2], argv[3]);
        std::ofstream(argv[4], std::ios::binary)
            .write(der.charData(), static_cast<std::streamsize>(der.size()));
        std::printf("signed     %zu bytes into %s\n", der.size(), argv[4]);
        verify(der);
    } catch (const QMPKI::PKIException& failure) {
        std::printf("failed     %d %s\n", failure.getErrorCode(), failure.what());
        return 1;
    }
}
