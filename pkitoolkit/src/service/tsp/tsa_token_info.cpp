// The fields of a TSA object's TSTInfo.
#include <algorithm>
#include <limits>

#include "pkitoolkit/src/service/common.h"
#include "pkitoolkit/src/service/engine/tsp_token.h"
#include "pkitoolkit/src/service/tsp/codes.h"
#include "pkitoolkit/src/service/tsp/imprint.h"
#include "pkitoolkit/src/service/tsp/tsa.h"
#include "pkitoolkit/src/x509/names.h"

using namespace pkitoolkit;
using QMPKI::TSAException;

namespace {

constinit const Logger kLog{"TSA"};

const QMPKI::Accuracy& accuracyOf(const QMPKI::TSTInfo& info, Site site = Site::current()) {
    static const QMPKI::Accuracy none;
    if (!info.accuracy_is_present()) {
        kLog.debug("데이터(tsAccuracy)가 NULL입니다. : return "_ko, site);
        return none;
    }
    return *info.get_accuracy();
}

template <class Value, class Target>
void copyIfPresent(const Value* value, Target* out) {
    if (value != nullptr && out != nullptr) {
        *out = *value;
    }
}

// A value that is too large stays so, for the encoder to refuse.
unsigned short saturated(unsigned int value) {
    return static_cast<unsigned short>(
        std::min<unsigned>(value, std::numeric_limits<unsigned short>::max()));
}

}  // namespace

bool TSA::decodeTstInfo(const ByteArray& der) {
    held_.info = withFailure<TSAException>(
        kLog, kTokenInfoMalformed, "TimeStampToken정보(TSTINFO필드)를 분석하지 못했습니다. (%s)"_ko,
        [&] { return engine::tsp::decodeWithAnyTime(kLog, der); });
    return true;
}

bool TSA::encodeTstInfo(ByteArray* out) const {
    withFailure<TSAException>(
        kLog, kTokenInfoNotEncoded, "TimeStampToken(TSTINFO)정보를 분석하지 못했습니다. (%s)"_ko,
        [&] { deliver(out, encodeDer<QMPKI::TSTInfo_PDU>(kLog, held_.info)); });
    return true;
}

const char* TSA::getTSTInfoPolicyId() const {
    if (held_.info.get_policy().empty()) {
        kLog.debug("TST 정보가 NULL입니다. : return NULL"_ko);
        return nullptr;
    }
    return held_.info.get_policy().text().data();
}

void TSA::getRespMessageImprint(ByteArray* hashOid, ByteArray* hash) const {
    deliverImprint(held_.info.get_messageImprint(), hashOid, hash);
}

void TSA::getRespMessageImprint(ByteArray* der) const {
    withFailure<QMPKI::PKIException>(
        kLog, kStampRequestNotEncoded, "messageImprint를 인코드하지 못했습니다. (%s)"_ko, [&] {
            deliver(der,
                    encodeDer<QMPKI::MessageImprint_PDU>(kLog, held_.info.get_messageImprint()));
        });
}

void TSA::getTSTInfoSerialNumber(ByteArray* out) const {
    if (!held_.info.get_serialNumber().empty()) {
        deliver(out, hexTextOf(held_.info.get_serialNumber()));
    }
}

void TSA::getGenTime(ByteArray* out) const {
    if (!held_.info.get_genTime().empty()) {
        deliver(out, held_.info.get_genTime().text());
    }
}

void TSA::getAccuracySecond(int* out) const {
    copyIfPresent(accuracyOf(held_.info).get_seconds(), out);
}

void TSA::getAccuracyMillis(unsigned int* out) const {
    copyIfPresent(accuracyOf(held_.info).get_millis(), out);
}

void TSA::getAccuracyMicros(unsigned int* out) const {
    copyIfPresent(accuracyOf(held_.info).get_micros(), out);
}

void TSA::getResponseNonce(ByteArray* out) const {
    if (const OssHugeInt* nonce = held_.info.get_nonce()) {
        deliver(out, hexTextOf(*nonce));
    }
}

void TSA::getResponseTSAName(ByteArray* out) const {
    const QMPKI::GeneralName* name = held_.info.get_tsa();
    if (name == nullptr) {
        kLog.debug("데이터(genName)가 NULL입니다. : return "_ko);
    } else if (const QMPKI::Name* dn = name->get_directoryName()) {
        deliver(out, PKIName::textOf(*dn));
    }
}

void TSA::setRespPolicyIdDotVal(const ByteArray& oid) {
    if (oid.isEmpty()) {
        kLog.error("입력한 데이터(oid)의 길이가 0 이하 입니다. : return"_ko);
        return;
    }
    held_.info.set_policy(parseOid(kLog, oid.c_str()));
}

void TSA::setRespMessageImprint(const ByteArray& hashOid, const ByteArray& hash) {
    held_.info.set_messageImprint(imprintOf(parseOid(kLog, hashOid.c_str()), hash));
}

void TSA::setRespMessageImprint(const ByteArray& der) {
    held_.info.set_messageImprint(decodeImprint(kLog, der));
}

void TSA::setRespSerialNumber(const ByteArray& octets) {
    held_.info.set_serialNumber(OssHugeInt(octets.view()));
}

void TSA::setRespGeneralTime(const ByteArray& text) {
    held_.info.set_genTime(OssGeneralizedTime(text.c_str()));
}

void TSA::setAccuracyResp(int seconds, unsigned int millis, unsigned int micros) {
    QMPKI::Accuracy accuracy;
    accuracy.set_seconds(seconds);
    if (millis != 0) {
        accuracy.set_millis(saturated(millis));
    }
    if (micros != 0) {
        accuracy.set_micros(saturated(micros));
    }
    held_.info.set_accuracy(accuracy);
}

void TSA::setResponseNonce(const ByteArray& bytes) {
    held_.info.set_nonce(OssHugeInt::fromUnsigned(bytes));
}

void TSA::setResponseTSA(const ByteArray& dn) {
    held_.info.set_tsa(directoryNameOf(nameOf(dn.c_str())));
}

void TSA::setResponseTSAFromCert(const ByteArray& certificate) {
    withLoggedFailure(kLog,
                      [&] { setResponseTSA(decodedCertificate(certificate).getSubjectDN()); });
}

void TSA::addRespExtession(const char* oid, const ByteArray& value, bool critical) {
    const QMPKI::Extension extension = extensionOf(parseOid(kLog, oid), value, critical);
    held_.info.ensure_extensions().prepend(extension);
}
