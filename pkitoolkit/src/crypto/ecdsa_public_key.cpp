/*
 * Keeps an ECDSA public key both as a SubjectPublicKeyInfo, info_, and as the module's record_
 * with curve and point. Input in DER or as domain and point runs through setSubjectPublicKeyInfo,
 * which derives the record; a raw record runs through setRawECDSAPublicKey, which derives the
 * structure. toRaw and fromRaw feed the stored form back into the same two methods.
 */
#include "pkitoolkit/src/asn1/modules/primitives.h"
#include "pkitoolkit/src/asn1/modules/sec1.h"
#include "pkitoolkit/src/crypto/conversions.h"
#include "pkitoolkit/src/crypto/ec_domain.h"
#include "pkitoolkit/src/crypto/ecdsa_keys.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/guards.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"ECDSAPublicKey"};

// Serves the getter for its outputs and the setter for its inputs. The default argument is
// evaluated at the call, so the failure names the caller's place.
void requireBoth(const ByteArray* domain, const ByteArray* point, Site site = Site::current()) {
    if (domain == nullptr || point == nullptr) {
        kLog.fail<QMPKI::PKIException>({kInvalidPrivateKey, site},
                                       "개인키 구조가 설정되어 있지 않습니다."_ko);
    }
}

QMPKI::SubjectPublicKeyInfo infoOf(const ByteArray& domain, platform::ByteView point) {
    return {{QMPKI::oid::id_ecPublicKey, domain.view()}, point};
}

}  // namespace

ECDSAPublicKey::ECDSAPublicKey() : PublicKey(kLog) {}

const char* ECDSAPublicKey::toString() {
    text_ = "Version=0\r\n";
    appendHexLine(text_, "alg Oid=", ByteArray(&info_.get_algorithm().get_algorithm()), "\r\n");
    appendHexLine(text_, "publibKey=", info_.get_subjectPublicKey().bytes(), "\r\n");
    return text_.c_str();
}

void ECDSAPublicKey::decode(const ByteArray& der) {
    const auto info = decodeDer<QMPKI::SubjectPublicKeyInfo_PDU>(kLog, der);
    setSubjectPublicKeyInfo(&info);
}

void ECDSAPublicKey::setSubjectPublicKeyInfo(const QMPKI::SubjectPublicKeyInfo* info) {
    // Null means the stored structure, whose record is then derived anew. The reference may thus
    // point at info_ itself, which is assigned last.
    const QMPKI::SubjectPublicKeyInfo& source = info != nullptr ? *info : info_;
    const OssString* parameters = source.get_algorithm().get_parameters();
    ECDSAOption option = option_.value_or(ECDSAOption());
    const EcDomain domain = decodeDomain(
        kLog, parameters != nullptr ? parameters->bytes() : platform::ByteView(), option);
    // The domain has to be decoded first, as reading the point needs its curve. If either decoding
    // throws, record_ and info_ are still unchanged.
    record_.Q = decodePoint(kLog, source.get_subjectPublicKey().bytes(), domain.curve);
    setDomain(record_, domain);
    option_ = option;
    info_ = source;
}

void ECDSAPublicKey::getSubjectPublicKey(ByteArray* out) const {
    // Unlike the pair getter below, a null output is only logged here and does not throw.
    if (out == nullptr) {
        kLog.debug("데이터를 반환 받을 ByteArray가 NULL입니다. : return"_ko);
        return;
    }
    encode(out);
}

void ECDSAPublicKey::getECDomainAndPubKeyString(ByteArray* domainOut, ByteArray* pointOut) const {
    requireBoth(domainOut, pointOut);
    const OssString* parameters = info_.get_algorithm().get_parameters();
    // Returns with both outputs as the caller left them, so they should be empty beforehand if
    // this case matters.
    if (parameters == nullptr) {
        kLog.debug("ECDSAPublicKey의 알고리즘 parameter가 없습니다. : return"_ko);
        return;
    }
    domainOut->assign(parameters->bytes());
    // The point comes out bare, whereas the setter below takes it wrapped as an OCTET STRING.
    pointOut->assign(info_.get_subjectPublicKey().bytes());
}

void ECDSAPublicKey::setECDomainAndPubKeyString(const ByteArray* domain, const ByteArray* point) {
    requireBoth(domain, point);
    // IVData is the model's bare OCTET STRING.
    const OssString bare = withFailure<QMPKI::PKIException>(
        kLog, kUnknownAlgorithm, "Point Decompression에 실패하였습니다."_ko,
        [&] { return decodeDer<QMPKI::IVData_PDU>(kLog, *point); });
    const auto info = infoOf(*domain, bare.bytes());
    setSubjectPublicKeyInfo(&info);
}

void ECDSAPublicKey::setECOption(const ECDSAOption* option) {
    option_ = option != nullptr ? std::optional(*option) : std::nullopt;
}

void ECDSAPublicKey::setRawECDSAPublicKey(const _KeyECDSAPub* record) {
    // Null is ignored and leaves the key as it was.
    if (record == nullptr) {
        return;
    }
    const ECDSAOption option = option_.value_or(ECDSAOption());
    const ByteArray domain = encodeDomain(kLog, domainOf(*record), option);
    // The option's conversion mode selects the form in which the point is written. Domain and
    // point are both encoded before info_ changes, so a failure keeps the old pair.
    info_ =
        infoOf(domain, encodePoint(kLog, record->Q, record->curve, option.getDataConversionMode()));
    record_ = *record;
}

void ECDSAPublicKey::toRaw() {
    setSubjectPublicKeyInfo(&info_);
}

void ECDSAPublicKey::fromRaw() {
    setRawECDSAPublicKey(&record_);
}
