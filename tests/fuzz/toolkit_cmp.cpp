// An authority's CMP answer to the PKI toolkit's client, and a subscriber's request as an authority
// reads it. The client reads the bytes as each answer of its flows, and every question is asked of
// the message. The fuzzer knows no authorisation code that protects the corpus's answers.
#include <memory>

#include "pkitoolkit/src/service/cmp/cmp_client.h"
#include "tests/fuzz/toolkit_attempt.h"

namespace {

using fuzz::attempt;

void askAboutMessage(const CMPPKIMessage& message) {
    message.getMessageType();
    message.getTransactionID();
    message.getSenderNonce();
    message.getRecipientNonce();
    attempt([&] { message.getPBMParameter(); });
    attempt([&] { return message.verifyProtection("authorisation code", nullptr); });
    attempt([&] { message.getCaCert(); });
    attempt([&] { message.getCAPubs(); });
    attempt([&] { message.getNumberOfPKIStatusInfo(); });
    for (const int certReqId : {0, 1}) {
        attempt([&] { message.getUserCert(certReqId); });
        attempt([&] { message.getCertResponse(certReqId); });
        attempt([&] { message.getPKIStatusInfo(certReqId); });
        attempt([&] { message.getPublicKeyFromPOP(certReqId); });
        attempt([&] { message.getPublicKeyFromCertTemplate(certReqId); });
    }
}

// In the order of the client's flows, so that an ip meets the CA certificate of a genp.
void readAsAnswers(CMPPKIMessage& message) {
    CMP client;
    attempt([&] { return client.parseGenp(&message, "authorisation code"); });
    attempt([&] { return client.parseIp(&message, ""); });
    attempt([&] { return client.parseKup(&message); });
    attempt([&] { return client.parseRp(&message); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteArray input(platform::ByteView(data, size));
    CMPPKIMessage message;
    if (attempt([&] { message.decode(input); })) {
        askAboutMessage(message);
        readAsAnswers(message);
        ByteArray again;
        attempt([&] { message.encode(&again); });
    }
    return 0;
}
