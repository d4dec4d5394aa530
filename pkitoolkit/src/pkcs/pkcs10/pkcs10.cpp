#include "pkitoolkit/src/pkcs/pkcs10/pkcs10.h"

#include "pkitoolkit/src/asn1/modules/pkcs10.h"
#include "pkitoolkit/src/crypto/ecdsa_key_pair_generator.h"
#include "pkitoolkit/src/crypto/ecdsa_signature.h"
#include "pkitoolkit/src/crypto/rsa_key_pair_generator.h"
#include "pkitoolkit/src/crypto/signature.h"
#include "pkitoolkit/src/pkcs/common.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/util.h"

using namespace pkitoolkit;
using QMPKI::CertificationRequest;
using QMPKI::CertificationRequest_PDU;

namespace {

constinit const Logger kLog{"PKCS10"};

constexpr int kRequestEncodingFailed = 5001;
constexpr int kRequestDecodingFailed = 5002;
// The version is the caller's to choose, also outside its range.
constexpr Coding kCoding = Coding::Lenient;

OssEncOID identifierOf(AlgorithmType type, Site site = Site::current()) {
    OssEncOID identifier;
    if (Util::find_algorithm_info_by_type(type, &identifier) == nullptr) {
        kLog.fail<QMPKI::NoSuchAlgorithmException>(
            {kUnknownAlgorithm, site}, "해당 알고리즘을 찾을수가 없습니다. (%d)"_ko, type);
    }
    return identifier;
}

template <class Pdu>
ByteArray encodeOrFail(const typename Pdu::Value& value, const std::string& failure,
                       Site site = Site::current()) {
    return withFailure<QMPKI::ASN1EncodingException>(
        kLog, {kRequestEncodingFailed, site}, failure,
        [&] { return encodeDer<Pdu>(kLog, value, kCoding); });
}

std::unique_ptr<Signature> engineFor(const CertificationRequest& request) {
    return std::unique_ptr<Signature>(
        Signature::getInstanceByOID(&request.get_signatureAlgorithm().get_algorithm()));
}

const QMPKI::SubjectPublicKeyInfo& keyInfoOf(const CertificationRequest& request) {
    return request.get_certificationRequestInfo().get_subjectPKInfo();
}

// A request that is signed with the wrong key is of use to nobody.
void requirePair(bool valid, Site site = Site::current()) {
    if (!valid) {
        kLog.fail<QMPKI::InvalidParameterException>({kInvalidArgument, site},
                                                    "키 쌍이 유효하지 않습니다."_ko);
    }
}

const unsigned char* bytesOf(const OssBitString& bits, int& length) {
    length = static_cast<int>(bits.length() / 8);
    return bits.get_buffer();
}

}  // namespace

PKCS10::PKCS10() : LogUtil(kLog), request_(std::make_unique<CertificationRequest>()) {}

PKCS10::~PKCS10() = default;

void PKCS10::setVersion(unsigned int version) {
    request_->get_certificationRequestInfo().set_version(static_cast<int>(version));
}

void PKCS10::setSubjectName(const char* dn) {
    if (dn == nullptr) {
        kLog.fail<QMPKI::InvalidParameterException>(kInvalidArgument,
                                                    "DN 값이 입력되지 않았습니다."_ko);
    }
    QMPKI::Name subject;
    Util::createName(dn, &subject);
    request_->get_certificationRequestInfo().set_subject(std::move(subject));
}

void PKCS10::setSignatureAlgorithm(AlgorithmType type) {
    signatureAlgorithmType_ = type;
    request_->set_signatureAlgorithm(withNullParameters(identifierOf(type)));
}

template <class Private, class Public>
void PKCS10::convKeyPair(const PrivateKey& priKey, PublicKey& pubKey) {
    priKey.getEncoded(&privateKeyDer_);
    pubKey.getEncoded(&publicKeyDer_);
    auto signingKey = std::make_unique<Private>();
    auto verifyKey = std::make_unique<Public>();
    signingKey->decode(privateKeyDer_);
    verifyKey->decode(publicKeyDer_);
    signingKey_ = std::move(signingKey);
    verifyKey_ = std::move(verifyKey);
    request_->get_certificationRequestInfo().set_subjectPKInfo(
        *pubKey.getSubjectPublicKeyInfoPtr());
}

void PKCS10::makeKeyPair(int) {
    identifierOf(signatureAlgorithmType_);
    RSAKeyPairGenerator generator;
    generator.generateKeyPair();
    convKeyPair<RSAPrivateKey, RSAPublicKey>(*generator.getPrivateKey(), *generator.getPublicKey());
}

void PKCS10::setKeyPair(PrivateKey* priKey, PublicKey* pubKey) {
    const std::string_view kind =
        requireGiven(kLog, priKey, "priKey가 NULL입니다."_ko).getAlgorithm();
    requireGiven(kLog, pubKey, "pubKey가 NULL입니다."_ko);
    signingKey_.reset();
    verifyKey_.reset();
    if (kind == "RSAPrivateKey") {
        requirePair(RSAKeyPairGenerator::validateKeyPair(priKey, pubKey));
        convKeyPair<RSAPrivateKey, RSAPublicKey>(*priKey, *pubKey);
    } else if (kind == "ECDSAPrivateKey") {
        requirePair(ECDSAKeyPairGenerator::validateKeyPair(priKey, pubKey));
        convKeyPair<ECDSAPrivateKey, ECDSAPublicKey>(*priKey, *pubKey);
    } else {
        kLog.fail<QMPKI::NoSuchAlgorithmException>(kUnknownAlgorithm,
                                                   "알수 없는 알고리즘('%s') 입니다."_ko, kind);
    }
}

void PKCS10::encode(ByteArray* out) {
    requireGiven(kLog, out);
    // First, since a request without keys has no encoding either.
    withPlainFailure(kLog, [&] {
        if (!signingKey_) {
            kLog.fail<QMPKI::NullPointerException>(
                kValueNotSet, "PKCS10 개인키나 공개키가 설정되지 않았습니다."_ko);
        }
    });
    const std::string& failure = "인증서 발급 요청 메시지 생성 실패(%s)"_ko;
    const ByteArray toBeSigned = encodeOrFail<QMPKI::CertificationRequestInfo_PDU>(
        request_->get_certificationRequestInfo(), failure);
    withPlainFailure(kLog, [&] { setSignature(toBeSigned); });
    *out = encodeOrFail<CertificationRequest_PDU>(*request_, failure);
}

void PKCS10::setSignature(const ByteArray& toBeSigned) {
    const auto engine = engineFor(*request_);
    engine->initSign(signingKey_.get(), verifyKey_.get());
    engine->update(toBeSigned);
    ByteArray signature;
    engine->sign(&signature);
    // That engine gives r and s side by side, where a request has their DER (RFC 3279, 2.2.3).
    if (const auto* ecdsa = dynamic_cast<const ECDSASignature*>(engine.get())) {
        ecdsa->encode(&signature);
    }
    request_->set_signature(signature.view());
}

void PKCS10::encodeFile(const char* path, bool overwrite) {
    ByteArray der;
    encode(&der);
    FileUtil::save(path, der, overwrite);
}

void PKCS10::decode(const ByteArray* in) {
    requireGiven(kLog, in, "decode할 Certification Request가 NULL입니다."_ko);
    *request_ = withFailure<QMPKI::ASN1DecodingException>(
        kLog, kRequestDecodingFailed, "인증서 발급 요청 메시지 디코드 실패(%s)"_ko,
        [&] { return decodeDer<CertificationRequest_PDU>(kLog, *in, kCoding); });
}

void PKCS10::decodeFile(const char* path) {
    requireGiven(kLog, path, "decode 대상 파일 경로가 NULL입니다."_ko);
    const ByteArray der = loadFile(path);
    decode(&der);
}

bool PKCS10::VerifySignature() const {
    RSAPublicKey key;
    withPlainFailure(
        kLog, [&] { key.decode(ByteArray(keyInfoOf(*request_).get_subjectPublicKey().bytes())); });
    const ByteArray signedBytes = encodeOrFail<QMPKI::CertificationRequestInfo_PDU>(
        request_->get_certificationRequestInfo(), "PKCS10 VerifySignature 실패(%s)"_ko);
    return withPlainFailure(kLog, [&] {
        const auto engine = engineFor(*request_);
        engine->initVerify(&key);
        engine->update(signedBytes);
        int length = 0;
        const unsigned char* signature = getSignature(length);
        return engine->verify(signature, length);
    });
}

unsigned int PKCS10::getVersion() const {
    return static_cast<unsigned int>(request_->get_certificationRequestInfo().get_version());
}

const char* PKCS10::getSubjectPubKeyAlgorithm() {
    return keepDotted(keyAlgorithmText_, keyInfoOf(*request_).get_algorithm().get_algorithm());
}

const unsigned char* PKCS10::getSubjectPubKey(int& length) const {
    return bytesOf(keyInfoOf(*request_).get_subjectPublicKey(), length);
}

const char* PKCS10::getSignatureAlgorithm() {
    return keepDotted(signatureAlgorithmText_, request_->get_signatureAlgorithm().get_algorithm());
}

const unsigned char* PKCS10::getSignature(int& length) const {
    return bytesOf(request_->get_signature(), length);
}
