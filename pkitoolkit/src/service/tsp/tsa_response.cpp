// The requester's reading and checking of a response and its token.
#include "pkitoolkit/src/asn1/modules/ess.h"
#include "pkitoolkit/src/pkcs/cms/signed_data.h"
#include "pkitoolkit/src/service/common.h"
#include "pkitoolkit/src/service/engine/tsp_token.h"
#include "pkitoolkit/src/service/tsp/codes.h"
#include "pkitoolkit/src/service/tsp/tsa.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/status_info.h"
#include "pkitoolkit/src/x509/names.h"

using namespace pkitoolkit;
using QMPKI::CMSSignedData;
using QMPKI::TSAException;

namespace {

constinit const Logger kLog{"TSA"};

constexpr char kFileFailureLabel[] = "PKIException occured : ";

template <class Body>
decltype(auto) readingResponse(Body body, Site site = Site::current()) {
    return withFailure<TSAException>(
        kLog, {kStampResponseRefused, site},
        "TimeStamp정보를 분석하지 못했습니다. 올바른 데이터형식이 아닙니다.(%s)"_ko, body);
}

template <class Body>
decltype(auto) checkingSignatures(CodeAt code, Body body) {
    return withFailure<TSAException>(
        kLog, code, "TimeStampToken의 서명 검증에 실패하였습니다. ( %s )"_ko, body);
}

[[noreturn]] void failWithoutToken(Site site = Site::current()) {
    kLog.fail<TSAException>({kStampResponseRefused, site}, "get_timeStampToken이 NULL입니다."_ko);
}

// Checks each signer whose certificate is carried. False if there is no such signer.
bool verifySigners(CMSSignedData& token, const ByteArray& content) {
    const auto verified = engine::tsp::verifySigners(token, content);
    if (!verified) {
        kLog.fail<TSAException>(kStampResponseRefused, "%d 번째 서명값이 다릅니다."_ko,
                                std::stoi(verified.failure().detail));
    }
    return *verified > 0;
}

void requireTimeStampContent(CMSSignedData& token) {
    if (const auto failure = engine::tsp::contentTypeFailure(token)) {
        kLog.fail<TSAException>(kStampResponseRefused,
                                "SignedData의 ContentInfo가 id-ct-TSTInfo가 아닙니다.(OID=%s)"_ko,
                                failure->detail);
    }
}

}  // namespace

TSA_ERROR_TYPE TSA::decodeResponse(const ByteArray& der, ByteArray* token) {
    requireGiven(kLog, token);
    held_.response =
        readingResponse([&] { return decodeDer<QMPKI::TimeStampResp_PDU>(kLog, der); });

    if (const int status = getResponseStatus(); status != QMPKI::PKIStatus_values::accepted) {
        const char* text = QMPKIStatusInfo::getStatusString(static_cast<unsigned>(status));
        errorText_.format("PKIFailureInfo=%d, %s", status, text != nullptr ? text : "");
        kLog.error("인증서의 상태가 올바르지 않습니다. "_ko + errorText_.c_str());
        return TSA_STATUS_ERROR;
    }
    const QMPKI::ContentInfo* carried = held_.response.get_timeStampToken();
    if (carried == nullptr) {
        failWithoutToken();
    }
    CMSSignedData signedData;
    readingResponse([&] {
        deliver(token, encodeDer<QMPKI::TimeStampToken_PDU>(kLog, *carried));
        signedData.decode(*token);
    });
    readToken(signedData);
    return TSA_SUCCESS;
}

TSA_ERROR_TYPE TSA::decodeResponseFile(const char* path, ByteArray* token) {
    const auto read = [&] { return decodeResponse(loadFile(path), token); };
    return withLoggedFailure(kLog, read, kFileFailureLabel);
}

int TSA::decodeTimeStampToken(const ByteArray& token) {
    if (token.isEmpty()) {
        failWithoutToken();
    }
    CMSSignedData signedData;
    withFailure<TSAException>(
        kLog, kStampTokenMalformed,
        "TimeStamp정보를 분석하지 못했습니다. 올바른 TimeStampToken 형식이 아닙니다. (%s)"_ko,
        [&] { signedData.decode(token); });
    readToken(signedData);
    return 0;
}

int TSA::decodeTimeStampTokenFile(const char* path) {
    const auto read = [&] { return decodeTimeStampToken(loadFile(path)); };
    return withLoggedFailure(kLog, read, kFileFailureLabel);
}

void TSA::readToken(CMSSignedData& token) {
    requireTimeStampContent(token);
    ByteArray content;
    token.getContent(&content);
    checkingSignatures(kStampResponseRefused, [&] { verifySigners(token, content); });
    decodeTstInfo(content);

    // First, so that no failure below leaves an earlier token's certificate to vouch for this one.
    held_.tsaCertificate.clear();
    held_.signingCertificateAttribute.clear();
    ByteArray name;
    getResponseTSAName(&name);
    held_.tsaCertificate = platform::toBytes(engine::tsp::authorityCertificate(token, name).view());
    held_.signingCertificateAttribute =
        platform::toBytes(engine::tsp::signingCertificateAttribute(token).view());
}

bool TSA::getStatusString(ByteArray* out) const {
    const auto* strings = held_.response.get_status().get_statusString();
    if (strings == nullptr || strings->empty() || strings->front().empty()) {
        kLog.debug("\tstatus QString이 없습니다. : return false"_ko);
        return false;
    }
    deliver(out, strings->front().bytes());
    return true;
}

void TSA::getRespTimeStampToken(ByteArray* out) const {
    if (const QMPKI::ContentInfo* token = held_.response.get_timeStampToken()) {
        withFailure<TSAException>(
            kLog, kStampResponseNotEncoded,
            "TimeStamp정보(response)를 분석하지 못했습니다. (%s)"_ko,
            [&] { deliver(out, encodeDer<QMPKI::TimeStampToken_PDU>(kLog, *token)); });
    }
}

void TSA::getRespContentType(OssEncOID* out) const {
    const QMPKI::ContentInfo* token = held_.response.get_timeStampToken();
    if (token != nullptr && out != nullptr) {
        *out = token->get_contentType();
    }
}

void TSA::getResponseContent(ByteArray* out) const {
    if (const QMPKI::ContentInfo* token = held_.response.get_timeStampToken()) {
        deliver(out, token->get_content().bytes());
    }
}

void TSA::saveResponseSigendData(const ByteArray& path) const {
    ByteArray signedData;
    getResponseContent(&signedData);
    if (signedData.isEmpty()) {
        kLog.error("\tTime Stamp Token이 없습니다. : return"_ko);
        return;
    }
    withLoggedFailure(kLog, [&] { FileUtil::save(path.charData(), signedData, true); });
}

void TSA::getResponseTSACert(ByteArray* out) const {
    deliver(out, held_.tsaCertificate);
}

void TSA::getSigningCertificate(ByteArray* issuerDn, ByteArray* serial) const {
    if (held_.signingCertificateAttribute.empty()) {
        return;
    }
    // The second version's type reads the first too, and does not insist on a list of policies.
    const auto attribute =
        withFailure<TSAException>(kLog, kSigningCertificateMalformed,
                                  "SigningCertificate필드를 디코드하지 못했습니다. %s"_ko, [&] {
                                      return decodeDer<QMPKI::SigningCertificateV2_PDU>(
                                          kLog, held_.signingCertificateAttribute);
                                  });
    const auto& certificates = attribute.get_certs();
    const auto* named = certificates.empty() ? nullptr : certificates.front().get_issuerSerial();
    if (named == nullptr) {
        return;
    }
    if (const QMPKI::Name* issuer = named->get_issuer().front().get_directoryName()) {
        deliver(issuerDn, PKIName::textOf(*issuer));
    }
    deliver(serial, hexTextOf(named->get_serialNumber()));
}

bool TSA::verifyResponse() const {
    ByteArray signedData;
    getResponseContent(&signedData);
    if (signedData.isEmpty()) {
        kLog.debug("Time Stamp Token이 없습니다. : return false"_ko);
        return false;
    }
    return verifyToken(signedData, nullptr);
}

bool TSA::verifyToken(const ByteArray& token, ByteArray* content) const {
    return checkingSignatures(kStampNotVerified, [&] {
        CMSSignedData signedData;
        signedData.decode(token);
        ByteArray carried;
        signedData.getContent(&carried);
        deliver(content, carried);
        return verifySigners(signedData, carried);
    });
}

bool TSA::verifyToken(const ByteArray& token, ByteArray* content, const ByteArray& data) const {
    const QMPKI::MessageImprint& imprint = held_.info.get_messageImprint();
    const OssEncOID& algorithm = imprint.get_hashAlgorithm().get_algorithm();
    const ByteArray stamped(imprint.get_hashedMessage().bytes());
    kLog.debug("hash algor : " + algorithm.getDotValNotation());
    kLog.debug("hash value : " + platform::toHex(stamped, platform::LetterCase::Upper));
    const ByteArray digest = withFailure<TSAException>(
        kLog, kStampNotVerified, "TimeStampToken의 원본 검증에 실패하였습니다. ( %s )"_ko,
        [&] { return digestOf(algorithm, data); });
    kLog.debug("origin hash : " + platform::toHex(digest, platform::LetterCase::Upper));
    return digest == stamped && verifyToken(token, content);
}
