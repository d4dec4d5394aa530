// What responders and time-stamp authorities send to the PKI toolkit, and what requesters send to
// the toolkit's own responder and authority. Every reader is given the bytes, and every question is
// asked of whatever decodes. No key signs the corpus's replies that a fuzzer could know, so none
// of them may verify.
#include <cstdlib>

#include "pkitoolkit/src/service/ocsp/ocsp.h"
#include "pkitoolkit/src/service/tsp/tsa.h"
#include "tests/fuzz/toolkit_attempt.h"

namespace {

using fuzz::accepts;
using fuzz::attempt;

// Expects a reply that has decoded. The indexes stay below the count that the reply itself
// reports, so with a count of 0 the first loop does nothing, while the questions by serial number
// are asked all the same.
void askAboutAnswers(const OCSP& reply) {
    ByteArray first;
    ByteArray second;
    ByteArray third;
    ByteArray fourth;
    for (int index = 0; index < reply.getResponseCertIDCount(); ++index) {
        attempt([&] { reply.getResponseCertID(index, &first, &second, &third, &fourth); });
    }
    // Null asks about the first answer; the second serial is of the first answer's kind.
    for (const char* serial : {static_cast<const char*>(nullptr), "0x01"}) {
        // Each question has an attempt to itself, so one that is refused does not keep the rest
        // from being asked.
        attempt([&] { reply.isStatusGoodFromSerialNum(serial); });
        attempt([&] { reply.getCertStatus(serial); });
        attempt([&] { reply.getRevocationTime(serial, &first); });
        attempt([&] { reply.getRevocationReason(serial, &first); });
        attempt([&] { reply.getThisUpdateTimeVal(serial, &first); });
        attempt([&] { reply.getNextUpdateTimeVal(serial, &first); });
        attempt([&] { reply.getCrlEntryExtension(serial, &first); });
    }
}

void readOcspResponse(const ByteArray& der) {
    OCSP reply;
    if (!attempt([&] { reply.decodeResponse(der); })) {
        return;
    }
    ByteArray out;
    // Called outside attempt, unlike the questions around it: an exception here would leave the
    // fuzz target and count as a crash.
    reply.getResponseStatus();
    attempt([&] { reply.getResponseType(); });
    attempt([&] { reply.getGeneralizedTimeValue(); });
    attempt([&] { reply.getResponderIDbyName(&out); });
    attempt([&] { reply.getResponderIDbyKey(&out); });
    attempt([&] { reply.getResponseNonce(&out); });
    attempt([&] { reply.getArchiveCutoffValue(&out); });
    askAboutAnswers(reply);
    // An acceptance throws nothing and would pass unnoticed; abort turns it into a crash that the
    // fuzzer records.
    if (accepts([&] { return reply.verifyResponse(); })) {
        std::abort();
    }
    attempt([&] { return reply.nonceCheck(); });
}

// The same class on the responder's side. A request that does not decode is left at once;
// otherwise its entries are read by index, from 0 to one below the reported count.
void readOcspRequest(const ByteArray& der) {
    OCSP responder;
    if (!attempt([&] { responder.decodeRequest(der); })) {
        return;
    }
    ByteArray first;
    ByteArray second;
    ByteArray third;
    ByteArray fourth;
    for (int index = 0; index < responder.getRequestCount(); ++index) {
        attempt([&] { responder.getRequestFromList(index, &first, &second, &third, &fourth); });
    }
    attempt([&] { responder.getRequesterName(&first); });
    attempt([&] { responder.getRequestNonce(&first); });
    attempt([&] { responder.getAcceptableResponse(&first, &second); });
    attempt([&] { responder.getServiceLocator(nullptr, &first); });
    attempt([&] { responder.getRequestSignature(&first); });
    // The result is dropped: a request that verifies is no failure here, unlike a reply that does.
    attempt([&] { return responder.verifyRequest(); });
}

// Shared by the three ways to come by this data: a full reply, a token and a bare TSTInfo. The
// object may also be one whose decoding failed, since readTimeStampReply does not stop at a reply
// that it cannot decode.
void readTstInfo(const TSA& reply) {
    ByteArray first;
    ByteArray second;
    int seconds = 0;
    unsigned int part = 0;
    attempt([&] { reply.getTSTInfoPolicyId(); });
    attempt([&] { reply.getRespMessageImprint(&first, &second); });
    attempt([&] { reply.getTSTInfoSerialNumber(&first); });
    attempt([&] { reply.getGenTime(&first); });
    attempt([&] { reply.getAccuracySecond(&seconds); });
    attempt([&] { reply.getAccuracyMillis(&part); });
    attempt([&] { reply.getAccuracyMicros(&part); });
    attempt([&] { reply.getResponseNonce(&first); });
    attempt([&] { reply.getResponseTSAName(&first); });
}

void readTimeStampReply(const ByteArray& der) {
    TSA reply;
    ByteArray token;
    ByteArray out;
    ByteArray other;
    // The outcome is not looked at, so the questions below also meet a TSA whose reply did not
    // decode.
    attempt([&] { reply.decodeResponse(der, &token); });
    attempt([&] { reply.getStatusString(&out); });
    attempt([&] { reply.getResponseTSACert(&out); });
    attempt([&] { reply.getSigningCertificate(&out, &other); });
    readTstInfo(reply);

    // A fresh object for each reading of the bytes, so nothing left from the reply can answer for
    // the token.
    TSA holder;
    if (attempt([&] { holder.decodeTimeStampToken(der); })) {
        readTstInfo(holder);
        attempt([&] { holder.getResponseContent(&out); });
        if (accepts([&] { return holder.verifyToken(der, &out, "stamped"); })) {
            std::abort();
        }
    }
    TSA info;
    if (attempt([&] { info.decodeTstInfo(der); })) {
        readTstInfo(info);
        // Writes the decoded values out again, which takes the encoder through whatever the
        // decoder let in.
        attempt([&] { info.encodeTstInfo(&out); });
    }
}

void readTimeStampRequest(const ByteArray& der) {
    TSA authority;
    if (!attempt([&] { authority.decodeRequest(der); })) {
        return;
    }
    ByteArray first;
    ByteArray second;
    attempt([&] { authority.getRequestMessageImprint(&first, &second); });
    attempt([&] { authority.getReqPolicyIdDotVal(&first); });
    attempt([&] { authority.getRequestNonce(&first); });
    authority.isCertRequest();
    attempt([&] { authority.encodeRequest(&first); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteArray input(platform::ByteView(data, size));
    // No attempt surrounds the readers, because they wrap the calls that may fail themselves. Each
    // has its own objects, so none depends on the one before.
    readOcspResponse(input);
    readOcspRequest(input);
    readTimeStampReply(input);
    readTimeStampRequest(input);
    return 0;
}
