// A responder's reading of a request.
#include "pkitoolkit/src/service/ocsp/codes.h"
#include "pkitoolkit/src/service/ocsp/ocsp.h"
#include "pkitoolkit/src/service/ocsp/parts.h"
#include "pkitoolkit/src/x509/extensions/basic_extension.h"
#include "pkitoolkit/src/x509/extensions/element_at.h"
#include "pkitoolkit/src/x509/names.h"
#include "pkitoolkit/src/x509/signed_object.h"

using namespace pkitoolkit;
using namespace pkitoolkit::ocsp;
using QMPKI::PKIException;

namespace {

constinit const Logger kLog{"OCSP"};

// Entries go in list order into the same out. Those whose location isn't a dNSName are skipped,
// and if none has one, out isn't touched.
void deliverLastLocation(const QMPKI::ServiceLocator& locator, ByteArray* out) {
    for (const QMPKI::AccessDescription& access : locator.get_locator()) {
        if (const OssString* location = access.get_accessLocation().get_dNSName()) {
            deliver(out, location->bytes());
        }
    }
}

}  // namespace

// The assignment happens only once decoding has succeeded, so a malformed message leaves the
// request held before in place. Failure leaves through withFailure as a PKIException with
// kStatusRequestMalformed, never as a false result.
bool OCSP::decodeRequest(const ByteArray& der) {
    held_.request = withFailure<PKIException>(
        kLog, kStatusRequestMalformed, "request메세지를 분석하지 못했습니다."_ko,
        [&] { return decodeDer<QMPKI::OCSPRequest_PDU>(kLog, der); });
    return true;
}

bool OCSP::decodeRequestFile(const ByteArray& path) {
    return withLoggedFailure(kLog, [&] { return decodeRequest(loadFile(path.charData())); });
}

// An index outside the list leaves all four outputs untouched. The serial goes out as hexadecimal
// text, the same form that about() compares, so it can be passed on to getServiceLocator as it is;
// getResponseCertID hands out raw bytes instead.
void OCSP::getRequestFromList(int index, ByteArray* hashOid, ByteArray* issuerNameHash,
                              ByteArray* issuerKeyHash, ByteArray* serial) const {
    const QMPKI::Request* entry = elementAt(tbsRequest().get_requestList(), index);
    if (entry == nullptr) {
        kLog.error("index가 Request List의 범위를 벗어납니다. : return"_ko);
        return;
    }
    deliverHashes(idOf(*entry), hashOid, issuerNameHash, issuerKeyHash);
    deliver(serial, hexTextOf(idOf(*entry).get_serialNumber()));
}

// The requestorName is optional and may take any GeneralName form. Only a directoryName is turned
// into text; another form leaves out untouched, without a log entry.
void OCSP::getRequesterName(ByteArray* out) const {
    const QMPKI::GeneralName* name = tbsRequest().get_requestorName();
    if (name == nullptr) {
        kLog.debug("TBS Request의 데이터(requestorName)가 NULL입니다. : return"_ko);
    } else if (const QMPKI::Name* dn = name->get_directoryName()) {
        deliver(out, PKIName::textOf(*dn));
    }
}

// Delivers the contents of extnValue as they were carried, with no decoding of what is inside.
void OCSP::getRequestNonce(ByteArray* out) const {
    const auto* nonce = findExtension(tbsRequest().get_requestExtensions(), kNonceExtension);
    if (nonce == nullptr) {
        kLog.error("Extention 목록에 Request Nonce에 대한 내용이 없습니다. : return"_ko);
        return;
    }
    deliver(out, nonce->get_extnValue().bytes());
}

// Only the first response type listed is delivered: of a list holding A and then B, the caller
// sees A.
void OCSP::getAcceptableResponse(ByteArray* extensionOid, ByteArray* responseType) const {
    const QMPKI::Extension* extension =
        findExtension(tbsRequest().get_requestExtensions(), kAcceptableResponsesExtension);
    if (extension == nullptr) {
        kLog.debug("TBS Request의 request Extensions가 없습니다. : return"_ko);
        return;
    }
    // The octets of extnValue are themselves DER, so the list needs a decoding of its own after
    // that of the request.
    const platform::ByteView der = extension->get_extnValue().bytes();
    const auto types = withFailure<PKIException>(
        kLog, kAcceptableResponsesMalformed, "EXTENTION의 ACCEPTABLERESPONSE를 디코드 하지 못함"_ko,
        [&] { return decodeDer<QMPKI::AcceptableResponses_PDU>(kLog, der); });
    deliver(extensionOid, extension->get_extnID().getDotValNotation());
    // front() needs an element. For an empty list the extension's OID has been delivered, but
    // responseType stays as it was.
    if (!types.empty()) {
        deliver(responseType, types.front().getDotValNotation());
    }
}

// The serial must equal the hexadecimal text of the request's serial number exactly. A null serial
// matches every request, so the first one is used.
void OCSP::getServiceLocator(const char* serial, ByteArray* out) const {
    const QMPKI::Request* entry = firstAbout(tbsRequest().get_requestList(), serial);
    if (entry == nullptr) {
        kLog.debug("해당 시리얼 번호가 요청 리스트에 없습니다. : return"_ko);
        return;
    }
    // The extensions are optional, and the loop below dereferences them, so their absence has to
    // be ruled out first.
    if (!entry->singleRequestExtensions_is_present()) {
        kLog.debug("해당 시리얼 번호의 요청에 single Request Extensions가 없습니다. : return"_ko);
        return;
    }
    for (const QMPKI::Extension& extension : *entry->get_singleRequestExtensions()) {
        if (extension.get_extnID() == kServiceLocatorExtension) {
            const platform::ByteView der = extension.get_extnValue().bytes();
            const auto locator = withFailure<PKIException>(
                kLog, kServiceLocatorMalformed, "ServiceLocator정보를 분석하지 못했습니다."_ko,
                [&] { return decodeDer<QMPKI::ServiceLocator_PDU>(kLog, der); });
            deliverLastLocation(locator, out);
        }
    }
}

// Hands out the signature's bytes without checking them; that is left to verifyRequest. An
// unsigned request leaves out untouched.
void OCSP::getRequestSignature(ByteArray* out) const {
    const QMPKI::Signature* signature = held_.request.get_optionalSignature();
    if (signature == nullptr) {
        kLog.debug("OCSP Request의 데이터(optional Signature)가 NULL입니다. : return"_ko);
        return;
    }
    deliver(out, signatureBytes(signature->get_signature()));
}

// isSignedByCarried would also return false for an unsigned request. The separate test lets the
// log tell a missing signature from one that doesn't verify.
bool OCSP::verifyRequest() const {
    if (!held_.request.optionalSignature_is_present()) {
        kLog.error("OCSP Request의 데이터(ocspSignature)가 NULL입니다. : return false"_ko);
        return false;
    }
    if (!withLoggedFailure(kLog, [&] { return isSignedByCarried(held_.request); })) {
        kLog.error("Request 검증에 실패하였습니다. : return false"_ko);
        return false;
    }
    return true;
}
