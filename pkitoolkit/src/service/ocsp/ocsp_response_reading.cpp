// A client's reading and checking of a response.
#include <algorithm>

#include "pkitoolkit/src/service/ocsp/codes.h"
#include "pkitoolkit/src/service/ocsp/ocsp.h"
#include "pkitoolkit/src/service/ocsp/parts.h"
#include "pkitoolkit/src/x509/crl.h"
#include "pkitoolkit/src/x509/extensions/basic_extension.h"
#include "pkitoolkit/src/x509/extensions/element_at.h"
#include "pkitoolkit/src/x509/names.h"

using namespace pkitoolkit;
using namespace pkitoolkit::ocsp;
using QMPKI::CRLReason;
using QMPKI::PKIException;
using QMPKI::SingleResponse;

namespace {

constinit const Logger kLog{"OCSP"};

// The lists' own names follow ReasonFlags, which parts from CRLReason at these three.
const char* reasonName(CRLReason reason) {
    // Any other value, even one outside the enumeration, is looked up by its number in
    // getReasonString.
    switch (reason) {
        case CRLReason::removeFromCRL:
            return "removeFromCRL";
        case CRLReason::privilegeWithdrawn:
            return "privilegeWithdrawn";
        case CRLReason::aACompromise:
            return "aACompromise";
        default:
            return X509CRL::getReasonString(static_cast<int>(reason));
    }
}

}  // namespace

// Decodes the outer response first and then the basic response within it. If the outer one is
// malformed, both parts held before stay unchanged; if only the inner one is, the new outer
// response is kept beside an empty basic response.
void OCSP::decodeResponse(const ByteArray& der) {
    held_.response = withFailure<QMPKI::OCSPException>(
        kLog, kStatusResponseMalformed, "response데이터를 분석하는데 실패하였습니다."_ko,
        [&] { return decodeDer<QMPKI::OCSPResponse_PDU>(kLog, der); });
    // The earlier answer must not pass for this one's, should that be missing or malformed.
    held_.basic = {};
    // The bytes are optional, and a response that reports an error status normally has none.
    // held_.basic then stays empty, so verifyResponse returns false.
    if (const QMPKI::ResponseBytes* carried = held_.response.get_responseBytes()) {
        // This is a view into held_.response, which must therefore not change until the inner
        // decoding is done.
        const platform::ByteView basic = carried->get_response().bytes();
        held_.basic = withFailure<PKIException>(
            kLog, kBasicResponseMalformed, "basicResponse 분석 실패"_ko,
            [&] { return decodeDer<QMPKI::BasicOCSPResponse_PDU>(kLog, basic); });
    }
}

void OCSP::decodeResponseFile(const char* path) {
    withLoggedFailure(kLog, [&] { decodeResponse(loadFile(path)); });
}

// Covers the signature and the fitness of its signer only. The nonce, the outer status, the
// certificate's status and the update times each have their own method, which the caller must
// consult as well. A response that carries no certificates is refused, as the signer is looked for
// nowhere else.
bool OCSP::verifyResponse() const {
    if (!held_.basic.certs_is_present()) {
        kLog.error("응답받은 인증서 리스트가 없습니다. : return false"_ko);
        return false;
    }
    if (!isSignedByCarried(held_.basic)) {
        kLog.error("응답받은 데이터의 검증에 실패하였습니다. : return false"_ko);
        return false;
    }
    return true;
}

// Without any extensions the answer turns on held_.nonce: if it is empty, none was sent and the
// check passes; if it is set, the responder failed to return it and the check fails.
bool OCSP::nonceCheck() const {
    const QMPKI::Extensions* extensions = responseData().get_responseExtensions();
    if (extensions == nullptr && held_.nonce.empty()) {
        kLog.error(
            "데이터(listExtensions)가 NULL입니다. 보낼 때 난수를 입력하지 않은 경우입니다. "
            ": return true"_ko);
        return true;
    }
    const auto echoesNonce = [&](const QMPKI::Extension& extension) {
        return extension.get_extnID() == kNonceExtension &&
               extension.get_extnValue().text().starts_with(platform::asText(held_.nonce));
    };
    // The null test must stand first, because none_of dereferences the list.
    if (extensions == nullptr || std::ranges::none_of(*extensions, echoesNonce)) {
        kLog.error("Extensions의 내용에 난수의 정보가 없습니다. : return false"_ko);
        return false;
    }
    return true;
}

// The dotted text is a temporary, so it is kept in responseType_ to give the returned pointer
// something to point to. The pointer holds until the next call, which overwrites the member. Null
// means that the response carries no bytes.
const char* OCSP::getResponseType() {
    const QMPKI::ResponseBytes* carried = held_.response.get_responseBytes();
    if (carried == nullptr) {
        return nullptr;
    }
    responseType_ = carried->get_responseType().getDotValNotation();
    return responseType_.c_str();
}

// No copy is made here, so the pointer must not be kept beyond the next decodeResponse.
const char* OCSP::getGeneralizedTimeValue() const {
    return responseData().get_producedAt().get_value();
}

// A responder ID holds either a name or a key hash. If it is a key hash, out stays untouched, and
// the caller has to ask getResponderIDbyKey.
void OCSP::getResponderIDbyName(ByteArray* out) const {
    if (const QMPKI::Name* name = responseData().get_responderID().get_byName()) {
        deliver(out, PKIName::textOf(*name));
    }
}

// The result points at raw hash bytes inside the held response. They may include zeros and come
// without a length, so don't treat them as a C string; the overload that fills a ByteArray passes
// on the length too.
const char* OCSP::getResponderIDbyKey() const {
    const OssString* hash = responseData().get_responderID().get_byKey();
    if (hash == nullptr) {
        kLog.info("데이터(byKey)가 NULL입니다. : return NULL"_ko);
        return nullptr;
    }
    return hash->text().data();
}

void OCSP::getResponderIDbyKey(ByteArray* out) const {
    if (const OssString* hash = responseData().get_responderID().get_byKey()) {
        deliver(out, hash->bytes());
    }
}

// Delivers the value as carried, without comparing it to the nonce that was sent; nonceCheck does
// that.
void OCSP::getResponseNonce(ByteArray* out) const {
    const auto* nonce = findExtension(responseData().get_responseExtensions(), kNonceExtension);
    if (nonce == nullptr) {
        kLog.error("Extention 목록에 Response Nonce에 대한 내용이 없습니다. : return"_ko);
        return;
    }
    deliver(out, nonce->get_extnValue().bytes());
}

bool OCSP::getArchiveCutoffValue(ByteArray* out) const {
    const QMPKI::Extensions* extensions = responseData().get_responseExtensions();
    if (extensions == nullptr) {
        kLog.info("Extension 목록이 없습니다. : return false"_ko);
        return false;
    }
    const QMPKI::Extension* cutoff = findExtension(extensions, kArchiveCutoffExtension);
    if (cutoff == nullptr) {
        kLog.error(
            "Extention 목록에 되돌아온 인증서 폐지 정보관리 기한에 대한 내용이 없습니다. "
            ": return false"_ko);
        return false;
    }
    // The extension's value is DER of its own, holding a GeneralizedTime. What is delivered is the
    // text of that time, not the encoding.
    const auto time = withFailure<PKIException>(
        kLog, kArchiveCutoffMalformed, "ARCHIVECUTOFF(EXTENSION)필드를 분석하지 못했습니다."_ko,
        [&] { return decodeDer<QMPKI::ArchiveCutoff_PDU>(kLog, cutoff->get_extnValue().bytes()); });
    deliver(out, time.text());
    return true;
}

// Valid indexes for getResponseCertID run from 0 to one less than this.
int OCSP::getResponseCertIDCount() const {
    return static_cast<int>(responseData().get_responses().size());
}

void OCSP::getResponseCertID(int index, ByteArray* hashOid, ByteArray* issuerNameHash,
                             ByteArray* issuerKeyHash, ByteArray* serial) const {
    const SingleResponse* answer = elementAt(responseData().get_responses(), index);
    if (answer == nullptr) {
        kLog.debug("입력한 index가 응답 리스트의 범위를 벗어납니다. : return"_ko);
        return;
    }
    deliverHashes(idOf(*answer), hashOid, issuerNameHash, issuerKeyHash);
    // These are the raw bytes of the serial number, say the two bytes 0A 1B. The methods that take
    // a serial compare hexadecimal text, so the caller must convert it before passing it on.
    deliver(serial, idOf(*answer).get_serialNumber().bytes());
}

// One good answer among those for the serial is enough. False doesn't mean revoked: the status may
// be unknown or the serial absent, which getCertStatus tells apart. With a null serial, a good
// answer for any certificate counts.
bool OCSP::isStatusGoodFromSerialNum(const char* serial) const {
    for (const SingleResponse& answer : about(responseData().get_responses(), serial)) {
        // get_good returns a pointer that is null unless that arm was chosen; the value behind it
        // means nothing.
        if (answer.get_certStatus().get_good() != nullptr) {
            return true;
        }
    }
    kLog.info("응답받은 목록에 해당 시리얼 넘버가 없거나, 유효하지 않습니다. : return false"_ko);
    return false;
}

// Judges by the first matching answer alone. If a serial has a revoked answer followed by a good
// one, this reports revoked while isStatusGoodFromSerialNum returns true.
int OCSP::getCertStatus(const char* serial) const {
    const SingleResponse* answer = firstAbout(responseData().get_responses(), serial);
    if (answer == nullptr) {
        kLog.error("response 목록에 해당 시리얼 넘버의 인증서가 없습니다. : return -1"_ko);
        return kCertStatusAbsent;
    }
    return answer->get_certStatus().get_selection();
}

// A good answer for the serial outweighs a revoked one, whatever their order. Otherwise the first
// revoked answer gives the time, and answers with unknown status are passed over.
bool OCSP::getRevocationTime(const char* serial, ByteArray* out) const {
    if (isStatusGoodFromSerialNum(serial)) {
        return false;
    }
    for (const SingleResponse& answer : about(responseData().get_responses(), serial)) {
        if (const QMPKI::RevokedInfo* revoked = answer.get_certStatus().get_revoked()) {
            deliver(out, revoked->get_revocationTime().text());
            return true;
        }
    }
    return false;
}

bool OCSP::getRevocationReason(const char* serial, ByteArray* out) const {
    if (isStatusGoodFromSerialNum(serial)) {
        kLog.error(
            "응답받은 데이터가 없거나, 해당 시리얼 넘버의 인증서가 폐지되지 않았습니다. "
            ": return false"_ko);
        return false;
    }
    // Only the first answer is looked at, unlike in getRevocationTime. If an unknown answer
    // precedes a revoked one, the time is found but the reason isn't.
    const SingleResponse* answer = firstAbout(responseData().get_responses(), serial);
    if (answer == nullptr) {
        kLog.error("response 목록에 해당 시리얼 넘버의 인증서가 없습니다. : return false"_ko);
        return false;
    }
    const QMPKI::RevokedInfo* revoked = answer->get_certStatus().get_revoked();
    // The reason is optional even for a revoked certificate. Its absence gives false, so false
    // here doesn't rule out revocation.
    if (revoked == nullptr || !revoked->revocationReason_is_present()) {
        return false;
    }
    deliver(out, reasonName(*revoked->get_revocationReason()));
    return true;
}

// thisUpdate is mandatory in each answer, so finding the answer is enough to have a time.
bool OCSP::getThisUpdateTimeVal(const char* serial, ByteArray* out) const {
    const SingleResponse* answer = firstAbout(responseData().get_responses(), serial);
    if (answer != nullptr) {
        deliver(out, answer->get_thisUpdate().text());
    }
    return answer != nullptr;
}

// Answers without a nextUpdate are skipped, so with several answers for a serial this time may
// come from a later one than that of getThisUpdateTimeVal, which takes the first.
bool OCSP::getNextUpdateTimeVal(const char* serial, ByteArray* out) const {
    for (const SingleResponse& answer : about(responseData().get_responses(), serial)) {
        if (const OssGeneralizedTime* time = answer.get_nextUpdate()) {
            deliver(out, time->text());
            return true;
        }
    }
    return false;
}

// True says only that no answer for the serial is good, which also holds when the serial is
// absent. Out is written only where a CRL reference is found, and then with the extension's
// undecoded value.
bool OCSP::getCrlEntryExtension(const char* serial, ByteArray* out) const {
    if (isStatusGoodFromSerialNum(serial)) {
        kLog.error(
            "응답받은 데이터가 없거나, 해당 시리얼 넘버의 폐지된 인증서가 없습니다. "
            ": return false"_ko);
        return false;
    }
    for (const SingleResponse& answer : about(responseData().get_responses(), serial)) {
        if (const auto* crl =
                findExtension(answer.get_singleExtensions(), kCrlReferenceExtension)) {
            deliver(out, crl->get_extnValue().bytes());
        }
    }
    return true;
}
