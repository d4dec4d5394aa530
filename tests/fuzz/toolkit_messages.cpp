// Gives the input to each of the PKI toolkit's message classes, and uses whatever decodes.
#include <memory>

#include "pkitoolkit/src/pkcs/cms/digested_data.h"
#include "pkitoolkit/src/pkcs/cms/enveloped_data.h"
#include "pkitoolkit/src/pkcs/cms/signed_data.h"
#include "pkitoolkit/src/pkcs/cms/signed_reg.h"
#include "pkitoolkit/src/pkcs/pkcs10/pkcs10.h"
#include "pkitoolkit/src/pkcs/pkcs12/pkcs12.h"
#include "pkitoolkit/src/util/exceptions.h"

namespace {

using Owned = std::unique_ptr<ByteArray>;

// Runs one question and swallows a PKIException with a nonzero code, so that a refusal does not
// keep the later questions from being asked. What the step returns is dropped: an Owned frees its
// object right there. A rethrown code 0 passes through the outer attempt as well, which rethrows
// it too, and so ends the run.
template <class Step>
void attempt(Step step) {
    try {
        step();
    } catch (const QMPKI::PKIException& failure) {
        // The ASN.1 runtime's own exception has no code, and must never reach a caller.
        if (failure.getErrorCode() == 0) {
            throw;
        }
    }
}

void readSignedData(const ByteArray& input) {
    QMPKI::CMSSignedData message;
    // Not wrapped in an attempt of its own: input that does not decode ends this reader here, and
    // the entry point catches the failure.
    message.decode(input);
    ByteArray first;
    ByteArray second;
    attempt([&] { return message.verify("content", {}, 0); });
    attempt([&] { message.getSigningTime(0); });
    attempt([&] { message.getSignerInfoIAS(&first, &second, 0); });
    attempt([&] { message.getSignedAttribute(&first, &second, 0, 0, 0); });
    attempt([&] { message.getCRL(&first, 0); });

    // Adding a signer encodes all that was decoded.
    message.getCertificate(&first, 0);
    // Each step from here uses what an earlier one put in place, the certificate in first or the
    // bytes in second, so the first failure ends the reader.
    message.setSignerCertNKey(first, {}, nullptr, kSameCertSkipped);
    message.getTobeSigned(true, &second);
    message.setSignature(second);
    message.sign(&second);
}

void readEnvelopedData(const ByteArray& input) {
    CMSEnvelopedData message;
    message.decode(input);
    ByteArray out;
    attempt([&] { message.envelop(&out); });
    // Both texts are 16 bytes long. getContent is tried with them whether or not envelop went
    // through.
    message.setContentEncryptionKeyAndIV("sixteen byte key", "sixteen bytes IV");
    message.getContent(&out);
}

void readDigestedData(const ByteArray& input) {
    CMSDigestedData message;
    message.decode(input);
    (void)message.verify(ByteArray("content"));
}

void readRegistration(const ByteArray& input) {
    SignedReg file;
    file.decode(input);
    attempt([&] { return Owned(file.encode()); });
    attempt([&] { return Owned(file.getGenTime()); });
    attempt([&] { return Owned(file.getContentFileName()); });
    (void)file.verify();
}

void readRequest(const ByteArray& input) {
    PKCS10 request;
    request.decode(&input);
    (void)request.VerifySignature();
}

void readPfx(const ByteArray& input) {
    PKCS12 file;
    file.decode(&input, "a");
    const Owned key(file.getSignKey());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteArray input(platform::ByteView(data, size));
    for (const auto read : {readSignedData, readEnvelopedData, readDigestedData, readRegistration,
                            readRequest, readPfx}) {
        // Each reader has objects of its own, so one that fails leaves the next unaffected.
        attempt([&] { read(input); });
    }
    return 0;
}
