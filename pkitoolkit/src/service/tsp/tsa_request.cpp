// The life of a TSA object, its request and the exchange.
#include "pkitoolkit/src/service/common.h"
#include "pkitoolkit/src/service/tsp/codes.h"
#include "pkitoolkit/src/service/tsp/imprint.h"
#include "pkitoolkit/src/service/tsp/tsa.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/secure_random.h"
#include "pkitoolkit/src/util/util.h"

using namespace pkitoolkit;
using QMPKI::PKIException;
using QMPKI::TSAException;

namespace {

constinit const Logger kLog{"TSA"};

constexpr int kNonceSize = 8;

}  // namespace

TSA::TSA() {
    setLoggerName("TSA");
    setTimeout(static_cast<unsigned>(serverTimeout().count()));
    setReqVersion(1);
}

TSA::TSA(const TSA& other) : TSA() {
    held_ = other.held_;
}

TSA& TSA::operator=(const TSA& other) {
    held_ = other.held_;
    return *this;
}

void TSA::setRequestMessageImprint(const ByteArray& data, AlgorithmType hash, bool isHash) {
    if (hash < kAlgMd5 || hash > kAlgHas160) {
        kLog.fail<QMPKI::InvalidParameterException>(
            kInvalidArgument, "MessageImprint에는 Hash 알고리즘을 지정해야 합니다.(%d)"_ko, hash);
    }
    withLoggedFailure(kLog, [&] {
        const OssEncOID algorithm(Util::find_oid_by_type(hash));
        held_.request.set_messageImprint(
            imprintOf(algorithm, isHash ? data : digestOf(algorithm, data)));
    });
    setCertReq(false);
}

void TSA::setRequestMessageImprint(const char* path, AlgorithmType hash, bool isHash) {
    setRequestMessageImprint(loadFile(path), hash, isHash);
}

void TSA::setRequestMessageImprint(const ByteArray& der) {
    held_.request.set_messageImprint(decodeImprint(kLog, der));
    setCertReq(false);
}

void TSA::getRequestMessageImprint(ByteArray* hashOid, ByteArray* hash) const {
    deliverImprint(held_.request.get_messageImprint(), hashOid, hash);
}

void TSA::getRequestMessageImprint(ByteArray* der) const {
    withFailure<PKIException>(
        kLog, kStampRequestNotEncoded, "messageImprint를 꺼내지 못했습니다. (%s)"_ko, [&] {
            deliver(der,
                    encodeDer<QMPKI::MessageImprint_PDU>(kLog, held_.request.get_messageImprint()));
        });
}

void TSA::setReqPolicyIdDotVal(const char* oid) {
    held_.request.set_reqPolicy(parseOid(kLog, oid));
}

void TSA::getReqPolicyIdDotVal(ByteArray* out) const {
    if (const OssEncOID* policy = held_.request.get_reqPolicy()) {
        deliver(out, policy->getDotValNotation());
    }
}

int TSA::setRequestNonce() {
    ByteArray nonce;
    withLoggedFailure(kLog, [&] { SecureRandom::generateRandom(kNonceSize, nonce); });
    // In the shortest form, so that its text equals that of the nonce which comes back.
    held_.request.set_nonce(OssHugeInt::fromUnsigned(nonce));
    return 0;
}

void TSA::getRequestNonce(ByteArray* out) const {
    if (const OssHugeInt* nonce = held_.request.get_nonce()) {
        deliver(out, hexTextOf(*nonce));
    }
}

int TSA::addExtession(const char* oid, const ByteArray& value, bool critical) {
    const QMPKI::Extension extension = extensionOf(parseOid(kLog, oid), value, critical);
    held_.request.ensure_extensions().prepend(extension);
    return 0;
}

int TSA::encodeRequest(ByteArray* out) const {
    withFailure<PKIException>(
        kLog, kStampRequestNotEncoded, "request를 인코드하지 못했습니다. (%s)"_ko,
        [&] { deliver(out, encodeDer<QMPKI::TimeStampReq_PDU>(kLog, held_.request)); });
    return 0;
}

bool TSA::encodeRequestFile(const char* path) const {
    return withLoggedFailure(kLog, [&] {
        ByteArray der;
        encodeRequest(&der);
        return FileUtil::save(path, der, true) > 0;
    });
}

bool TSA::decodeRequest(const ByteArray& der) {
    held_.request = withFailure<TSAException>(
        kLog, kStampRequestMalformed,
        "REQUEST를 분석하지 못했습니다. 올바른 데이터형식이 아닙니다.(%s)"_ko,
        [&] { return decodeDer<QMPKI::TimeStampReq_PDU>(kLog, der); });
    return true;
}

bool TSA::decodeRequestFile(const ByteArray& path) {
    const auto read = [&] { return decodeRequest(loadFile(path.charData())); };
    return withLoggedFailure(kLog, read, "PKIException occured : ");
}

TSA_ERROR_TYPE TSA::timeStampRequest(const char* url, const ByteArray& request, ByteArray* response,
                                     ByteArray* token, const char* responsePath) {
    requireGiven(kLog, response).clear();
    if (!HttpPki::request(HttpContentType::kTimeStampQuery, HttpContentType::kBinary, url, &request,
                          response, responsePath)) {
        getErrorInfo();
        kLog.debug("타임 스탬프 요청에 실패하였습니다. : return TSA_HTTP_ERROR "_ko);
        return TSA_HTTP_ERROR;
    }
    try {
        return decodeResponse(*response, token);
    } catch (const TSAException& failure) {
        kLog.error(std::string("TSAException occured ") + failure.what());
        errorText_ = failure.what();
        return TSA_RESPONSE_ERROR;
    }
}

TSA_ERROR_TYPE TSA::timeStampRequestFile(const char* url, const char* requestPath,
                                         ByteArray* response, ByteArray* token,
                                         const char* responsePath) {
    return withLoggedFailure(kLog, [&] {
        return timeStampRequest(url, loadFile(requestPath), response, token, responsePath);
    });
}

const char* TSA::toString() {
    errorText_ = "TSA::toString NOT IMPL";
    kLog.warn(errorText_.text());
    return errorText_.c_str();
}
