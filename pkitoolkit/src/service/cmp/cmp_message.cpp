#include "pkitoolkit/src/service/cmp/cmp_message.h"

#include <algorithm>
#include <exception>
#include <string>

#include "pkitoolkit/src/crypto/key_derivation.h"
#include "pkitoolkit/src/crypto/message_digest.h"
#include "pkitoolkit/src/pkcs/common.h"
#include "pkitoolkit/src/service/cmp/codes.h"
#include "pkitoolkit/src/service/cmp/oids.h"
#include "pkitoolkit/src/service/cmp/step_failure.h"
#include "pkitoolkit/src/service/common.h"
#include "pkitoolkit/src/service/engine/cmp_engine.h"
#include "pkitoolkit/src/util/date_time.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/util/secure_random.h"
#include "pkitoolkit/src/util/util.h"

using namespace pkitoolkit;
using namespace pkitoolkit::cmp;
using QMPKI::CMPException;
using QMPKI::PKIException;
using QMPKI::X509Certificate;

namespace {

constinit const Logger kLog{"CMPPKIMessage"};
// The logs of the digests and of key derivation, which tell of parameters that they cannot use.
constinit const Logger kHmacLog{"HMac"};
constinit const Logger kPbesLog{"PBES"};

constexpr int kSaltSize = 20;
constexpr int kIterations = 20;
constexpr int kNonceSize = 20;
constexpr unsigned char kDerNull[] = {0x05, 0x00};
constexpr uint32_t kLargestSerial = 0x7FFFFFFF;

// A toolkit failure inside leaves as `CMPException` with `code` and `text` (step_failure.h).
template <class Body>
decltype(auto) step(int code, const std::string& text, Body&& body, Site site = Site::current()) {
    return asCmpStep(kLog, code, text, std::forward<Body>(body), false, site);
}

QMPKI::GeneralName mailbox(std::string_view address) {
    QMPKI::GeneralName name;
    name.set_rfc822Name(OssString(address));
    return name;
}

QMPKI::GeneralName nameOfText(const QString& text) {
    return directoryNameOf(nameOf(toNarrow(text).c_str()));
}

OssString randomOctets(int count) {
    ByteArray bytes;
    SecureRandom::generateRandom(count, bytes);
    return OssString(bytes.view());
}

bool isPasswordBasedMac(const OssEncOID& algorithm) {
    return algorithm == OssEncOID(kPasswordBasedMac);
}

// The MAC of `data` under the authorisation code, keyed as the toolkit's authorities expect.
ByteArray passwordMac(const QMPKI::PBMParameter& parameter, const ByteArray& data,
                      const QString& code) {
    if (data.isEmpty() || code.isEmpty()) {
        kHmacLog.fail<QMPKI::InvalidParameterException>(
            kNullArgument, data.isEmpty() ? "입력값이 없습니다."_ko : "키값이 없습니다."_ko);
    }
    if (Util::find_algorithm_info_by_oid(&parameter.get_owf().get_algorithm()) == nullptr) {
        kHmacLog.fail<QMPKI::NoSuchAlgorithmException>(
            kUnknownAlgorithm, "PBMParameter에서 해쉬 알고리즘을 찾을수가 없습니다."_ko);
    }
    if (parameter.get_iterationCount() > kMaxIterations) {
        kPbesLog.fail<QMPKI::InvalidParameterException>(
            kInvalidArgument, "적합하지 않은 반복 횟수(%lld) 입니다."_ko,
            static_cast<long long>(parameter.get_iterationCount()));
    }
    const platform::ByteView salt = parameter.get_salt().bytes();
    const ByteArray narrowCode = toNarrow(code);
    const auto mac = engine::cmp::passwordMac(
        engine::cmp::Dialect::Toolkit, platform::asText(narrowCode.view()),
        {.salt = platform::Bytes(salt.begin(), salt.end()),
         .oneWayFunction = parameter.get_owf().get_algorithm().getDotValNotation(),
         .iterations = parameter.get_iterationCount(),
         .mac = parameter.get_mac().get_algorithm().getDotValNotation()},
        data.view());
    if (!mac) {
        // Only the cryptographic module fails here, and its failure is logged where it happened.
        throw PKIException(kHashingFailed, "%s", mac.failure().detail);
    }
    return ByteArray(platform::ByteView(*mac));
}

// The serial number text of a certificate, as the 32-bit integer of the generated types. Larger
// serials are refused rather than cut, since a cut one names another certificate.
int serialOf(const QString& hex) {
    ByteArray text = toNarrow(hex);
    std::string digits(text.text());
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        digits.erase(0, 2);
    }
    const OssHugeInt number = numberOfHex(digits.c_str());
    platform::ByteView octets = number.bytes();
    while (!octets.empty() && octets.front() == 0) {
        octets = octets.subspan(1);
    }
    uint64_t value = 0;
    for (const uint8_t octet : octets.first(std::min<size_t>(octets.size(), 5))) {
        value = (value << 8) | octet;
    }
    if (octets.size() > 4 || value > kLargestSerial) {
        kLog.fail<QMPKI::InvalidParameterException>(
            kInvalidArgument, "일련번호(%s)가 31비트보다 커서 보낼 수 없습니다."_ko, text.c_str());
    }
    return static_cast<int>(value);
}

RSAPublicKey& requireKey(RSAPublicKey* key) {
    return requireGiven(kLog, key, "공개키가 없습니다."_ko);
}

QMPKI::SubjectPublicKeyInfo keyInfoOf(RSAPublicKey* key) {
    return *requireKey(key).getSubjectPublicKeyInfoPtr();
}

const QMPKI::CertReqMessages& requestsOf(const PKIXCMP_Impl& impl) {
    if (const auto* ir = impl.getIr()) {
        return *ir;
    }
    if (const auto* kur = impl.getKur()) {
        return *kur;
    }
    kLog.fail<CMPException>(kCmpWrongMessageType, "ir 또는 kur 메시지가 아닙니다."_ko);
}

}  // namespace

// The generated record.

void PKIXCMP_Impl::setPvno(PKIXCMP_PVNO pvno) {
    if (pvno == PKIXCMP_PVNO_1999 || pvno == PKIXCMP_PVNO_2000) {
        getHeader()->set_pvno(pvno);
    }
}

void PKIXCMP_Impl::setMessageTime(const QMPKI::DateTime& time) {
    OssGeneralizedTime value;
    time.toASN1Time(&value);
    getHeader()->set_messageTime(value);
}

void PKIXCMP_Impl::setProtectionAlg(const OssEncOID& algorithm, const OssString* parameters) {
    QMPKI::AlgorithmIdentifier identifier;
    identifier.set_algorithm(algorithm);
    if (parameters != nullptr) {
        identifier.set_parameters(*parameters);
    }
    getHeader()->set_protectionAlg(std::move(identifier));
}

const QMPKI::AlgorithmIdentifier* PKIXCMP_Impl::getProtectionAlg() const {
    return getHeader()->get_protectionAlg();
}

const OssString* PKIXCMP_Impl::getProtectionParams() const {
    const auto* algorithm = getProtectionAlg();
    return algorithm != nullptr ? algorithm->get_parameters() : nullptr;
}

void PKIXCMP_Impl::setSender(const QString& sender) {
    getHeader()->set_sender(sender.isEmpty()     ? mailbox("")
                            : sender.size() == 1 ? mailbox(" ")
                                                 : nameOfText(sender));
}

void PKIXCMP_Impl::setRecipient(const QString& recipient) {
    getHeader()->set_recipient(recipient.isEmpty() ? mailbox("") : nameOfText(recipient));
}

void PKIXCMP_Impl::setRecipKID(const QString& kid) {
    getHeader()->set_recipKID(OssString(toNarrow(kid).view()));
}

void PKIXCMP_Impl::setSenderKID(const ByteArray& kid) {
    getHeader()->set_senderKID(OssString(kid.view()));
}

// As many octets as the text has characters.
void PKIXCMP_Impl::setTransactionID(const QString& id) {
    const ByteArray octets = toNarrow(id);
    const size_t count = std::min<size_t>(octets.size(), static_cast<size_t>(id.size()));
    getHeader()->set_transactionID(OssString(octets.view().first(count)));
}

QString PKIXCMP_Impl::getTransactionID() const {
    const OssString* id = getHeader()->get_transactionID();
    return id != nullptr ? toQString(id->text()) : QString();
}

void PKIXCMP_Impl::setSenderNonce(const ByteArray& nonce) {
    getHeader()->set_senderNonce(OssString(nonce.view()));
}

ByteArray PKIXCMP_Impl::getSenderNonce() const {
    const OssString* nonce = getHeader()->get_senderNonce();
    return nonce != nullptr ? ByteArray(nonce->bytes()) : ByteArray();
}

void PKIXCMP_Impl::setRecipNonce(const ByteArray& nonce) {
    getHeader()->set_recipNonce(OssString(nonce.view()));
}

ByteArray PKIXCMP_Impl::getRecipNonce() const {
    const OssString* nonce = getHeader()->get_recipNonce();
    return nonce != nullptr ? ByteArray(nonce->bytes()) : ByteArray();
}

PKIXCMP_MESSAGETYPE PKIXCMP_Impl::getMessageType() const {
    return static_cast<PKIXCMP_MESSAGETYPE>(getBody()->get_selection());
}

void PKIXCMP_Impl::setPkiconf(const char* /*unused*/) {
    getBody()->set_pkiconf(0);
}

void PKIXCMP_Impl::encode(ByteArray* out) const {
    requireGiven(kLog, out).assign(encodeDer<QMPKI::PKIMessage_PDU>(kLog, message_).view());
}

void PKIXCMP_Impl::decode(const ByteArray& der) {
    message_ = decodeDer<QMPKI::PKIMessage_PDU>(kLog, der.view());
}

// The message.

void CMPPKIMessage::encode(ByteArray* out) {
    step(kCmpNotEncoded, "PKI Message 인코딩에 실패하였습니다."_ko, [&] {
        if (getHeader()->get_messageTime() == nullptr) {
            QMPKI::DateTime now;
            now.getCurrentTime();
            impl_.setMessageTime(now);
        }
        impl_.encode(out);
    });
}

void CMPPKIMessage::encodeFile(const char* path) {
    ByteArray der;
    encode(&der);
    step(kCmpNotEncoded, "PKI Message 인코딩에 실패하였습니다."_ko,
         [&] { FileUtil::save(path, der, true); });
}

void CMPPKIMessage::decode(const ByteArray& der) {
    step(kCmpNotDecoded, "PKI Message 디코딩에 실패하였습니다."_ko, [&] { impl_.decode(der); });
}

void CMPPKIMessage::decodeFile(const char* path) {
    decode(step(kCmpNotDecoded, "PKI Message 디코딩에 실패하였습니다."_ko,
                [&] { return loadFile(path); }));
}

void CMPPKIMessage::makeHeader(PKIXCMP_PVNO pvno, const QString& sender, const QString& recipient,
                               const ByteArray& senderKID, const QString& transactionID,
                               const ByteArray& senderNonce, const ByteArray& recipNonce,
                               const OssEncOID& protectionAlg) {
    step(kCmpHeaderNotMade, "PKI Message의 Header 생성에 실패하였습니다."_ko, [&] {
        impl_.setPvno(pvno);
        impl_.setSender(sender);
        impl_.setRecipient(recipient);
        QMPKI::DateTime now;
        now.getCurrentTime();
        impl_.setMessageTime(now);
        if (isPasswordBasedMac(protectionAlg)) {
            const auto parameters = makeEncodedPBMParameter(kSaltSize, kIterations);
            const OssString value(parameters->view());
            impl_.setProtectionAlg(protectionAlg, &value);
        } else {
            const OssString null{platform::ByteView(kDerNull)};
            impl_.setProtectionAlg(protectionAlg, &null);
        }
        if (!senderKID.isEmpty()) {
            impl_.setSenderKID(senderKID);
        }
        if (!transactionID.isEmpty()) {
            impl_.setTransactionID(transactionID);
        }
        impl_.setSenderNonce(senderNonce.isEmpty() ? ByteArray(randomOctets(kNonceSize).bytes())
                                                   : senderNonce);
        if (!recipNonce.isEmpty()) {
            impl_.setRecipNonce(recipNonce);
        }
    });
}

QMPKI::GenMsgContent CMPPKIMessage::makeGenMsgContent(const OssEncOID& infoType,
                                                      const OssString& value) {
    return step(kCmpGenMsgContentNotMade, "PKI Message의 genMsgContent 생성에 실패하였습니다."_ko,
                [&] {
                    QMPKI::InfoTypeAndValue item;
                    item.set_infoType(infoType);
                    if (!std::ranges::equal(value.bytes(), kDerNull)) {
                        item.set_infoValue(value);
                    }
                    return QMPKI::GenMsgContent{item};
                });
}

void CMPPKIMessage::makeBody4Genm() {
    step(kCmpBodyNotMade, "genm Message의 Body 생성에 실패하였습니다."_ko, [&] {
        impl_.setGenm(makeGenMsgContent(kCaProtEncCert, OssString(platform::ByteView(kDerNull))));
    });
}

void CMPPKIMessage::makeBody4Ir(const ByteArray* signSig, RSAPublicKey* signKey,
                                const ByteArray* kmSig, RSAPublicKey* kmKey,
                                const QMPKI::EncryptedVID* vid, CMP_GEN_CERT_FLAG genCert,
                                const QMPKI::AlgorithmIdentifier* popoAlg, bool onToken) {
    step(kCmpBodyNotMade, "ir Message의 Body 생성에 실패하였습니다."_ko, [&] {
        if (signSig == nullptr && kmSig == nullptr) {
            kLog.fail<PKIException>(
                kNullArgument, "ir 메시지 생성 시 사용자 개인키로 생성한 서명값이 필요합니다."_ko);
        }
        if (signKey == nullptr && kmKey == nullptr) {
            kLog.fail<PKIException>(kNullArgument,
                                    "ir 메시지 생성 시 사용자 공개키가 필요합니다."_ko);
        }
        if (genCert < CMP_GEN_SIGN || genCert > CMP_GEN_BOTH) {
            kLog.fail<PKIException>(
                kNullArgument,
                "ir 메시지 생성 시 genCert(사용자 개인키 생성 종류) 정보가 필요합니다."_ko);
        }
        impl_.setIr(makeCertReqMessages(signSig, signKey, nullptr, kmSig, kmKey, nullptr, vid,
                                        genCert, popoAlg, onToken));
    });
}

void CMPPKIMessage::makeBody4Kur(const X509Certificate* oldSignCert, const ByteArray* signSig,
                                 RSAPublicKey* signKey, const X509Certificate* oldKmCert,
                                 const ByteArray* kmSig, RSAPublicKey* kmKey,
                                 const QMPKI::EncryptedVID* vid, CMP_GEN_CERT_FLAG genCert,
                                 const QMPKI::AlgorithmIdentifier* popoAlg, bool onToken) {
    step(kCmpBodyNotMade, "kur Message의 Body 생성에 실패하였습니다."_ko, [&] {
        if (signSig == nullptr && kmSig == nullptr) {
            kLog.fail<PKIException>(kNullArgument,
                                    "kur 메시지 생성 시 사용자 개인키 서명값이 필요합니다."_ko);
        }
        if (oldSignCert == nullptr && oldKmCert == nullptr) {
            kLog.fail<PKIException>(kNullArgument,
                                    "kur 메시지 생성 시 갱신 전 사용자 인증서가 필요합니다."_ko);
        }
        if (genCert != CMP_GEN_SIGN && genCert != CMP_GEN_BOTH) {
            kLog.fail<PKIException>(
                kNullArgument,
                "kur 메시지 생성 시 genCert(사용자 개인키 생성 종류) 정보가 필요합니다."_ko);
        }
        impl_.setKur(makeCertReqMessages(signSig, signKey, oldSignCert, kmSig, kmKey, oldKmCert,
                                         vid, genCert, popoAlg, onToken));
    });
}

void CMPPKIMessage::makeBody4Rr(const X509Certificate* signCert, const X509Certificate* kmCert,
                                PKIXCMP_REVOCATION_REASON reason) {
    step(kCmpBodyNotMade, "rr Message의 Body 생성에 실패하였습니다."_ko, [&] {
        if (signCert == nullptr && kmCert == nullptr) {
            kLog.fail<PKIException>(kNullArgument,
                                    "rr 메시지 생성 시 사용자 인증서가 필요합니다."_ko);
        }
        const auto serialOfCertificate = [](const X509Certificate* certificate) {
            return certificate != nullptr ? toQString(certificate->getSerialNumber()) : QString();
        };
        impl_.setRr(
            makeRevReqContent(serialOfCertificate(signCert), serialOfCertificate(kmCert), reason));
    });
}

void CMPPKIMessage::makeBody4Conf() {
    step(kCmpBodyNotMade, "certConf Message의 Body 생성에 실패하였습니다."_ko,
         [&] { impl_.setPkiconf(); });
}

QMPKI::CertReqMessages CMPPKIMessage::makeCertReqMessages(
    const ByteArray* signSig, RSAPublicKey* signKey, const X509Certificate* oldSignCert,
    const ByteArray* kmSig, RSAPublicKey* kmKey, const X509Certificate* oldKmCert,
    const QMPKI::EncryptedVID* vid, CMP_GEN_CERT_FLAG genCert,
    const QMPKI::AlgorithmIdentifier* popoAlg, bool onToken) {
    return step(
        kCmpCertReqMsgNotMade, "PKI Message의 certReqMessages 생성에 실패하였습니다."_ko, [&] {
            QMPKI::CertReqMessages requests;
            if (genCert == CMP_GEN_SIGN || genCert == CMP_GEN_BOTH) {
                requests.push_back(
                    makeCertReqMsg(0, signSig, signKey, oldSignCert, vid, popoAlg, onToken));
            }
            if (genCert == CMP_GEN_BOTH) {
                requests.push_back(
                    makeCertReqMsg(1, kmSig, kmKey, oldKmCert, nullptr, popoAlg, false));
            }
            if (requests.empty()) {
                kLog.fail<CMPException>(kCmpRequestListEmpty,
                                        "certReqMessages 생성에 실패하였습니다."_ko);
            }
            return requests;
        });
}

QMPKI::CertReqMsg CMPPKIMessage::makeCertReqMsg(int certReqId, const ByteArray* sig,
                                                RSAPublicKey* key, const X509Certificate* oldCert,
                                                const QMPKI::EncryptedVID* vid,
                                                const QMPKI::AlgorithmIdentifier* popoAlg,
                                                bool onToken) {
    return step(kCmpCertReqMsgNotMade, "PKI Message의 certReqMsg 생성에 실패하였습니다."_ko, [&] {
        QMPKI::CertReqMsg message;
        message.set_certReq(makeCertRequest(certReqId, key, oldCert));
        message.set_popo(makeProofOfPossession(sig, key, popoAlg));
        if (vid != nullptr) {
            message.set_regInfo(makeRegInfo(vid, onToken));
        }
        return message;
    });
}

QMPKI::CertRequest CMPPKIMessage::makeCertRequest(int certReqId, RSAPublicKey* key,
                                                  const X509Certificate* oldCert) {
    return step(kCmpCertRequestNotMade, "PKI Message의 certRequest 생성에 실패하였습니다."_ko, [&] {
        QMPKI::CertRequest request;
        request.set_certReqId(certReqId);
        request.set_certTemplate(makeCertTemplate(key));
        if (oldCert != nullptr) {
            request.set_controls(makeControls(oldCert));
        }
        return request;
    });
}

QMPKI::CertTemplate CMPPKIMessage::makeCertTemplate(RSAPublicKey* key) {
    return step(kCmpCertTemplateNotMade, "PKI Message의 certTemplate 생성에 실패하였습니다."_ko,
                [&] {
                    QMPKI::CertTemplate request;
                    request.set_publicKey(keyInfoOf(key));
                    return request;
                });
}

QMPKI::CertTemplate CMPPKIMessage::makeCertTemplate(const QString& serialHex) {
    return step(kCmpCertTemplateNotMade, "PKI Message의 certTemplate 생성에 실패하였습니다."_ko,
                [&] {
                    QMPKI::CertTemplate request;
                    request.set_serialNumber(serialOf(serialHex));
                    return request;
                });
}

QMPKI::Controls CMPPKIMessage::makeControls(const X509Certificate* oldCert) {
    return step(kCmpControlsNotMade, "PKI Message의 Controls 생성에 실패하였습니다."_ko, [&] {
        const X509Certificate& certificate = requireGiven(kLog, oldCert);
        QMPKI::CertId id;
        id.set_issuer(directoryNameOf(certificate.getIssuerNameToPKIName()));
        id.set_serialNumber(serialOf(toQString(certificate.getSerialNumber())));
        const ByteArray der = encodeDer<QMPKI::OldCertId_PDU>(kLog, id);
        return QMPKI::Controls{QMPKI::AttributeTypeAndValue(kOldCertId, OssOpen(der.view()))};
    });
}

QMPKI::_seqof12 CMPPKIMessage::makeRegInfo(const QMPKI::EncryptedVID* vid, bool onToken) {
    return step(kCmpRegInfoNotMade, "PKI Message의 regInfo 생성에 실패하였습니다."_ko, [&] {
        const ByteArray der = encodeDer<QMPKI::EncryptedVID_PDU>(kLog, requireGiven(kLog, vid));
        QMPKI::_seqof12 entries{QMPKI::AttributeTypeAndValue(kEncryptedVid, OssOpen(der.view()))};
        if (onToken) {
            entries.push_back(
                QMPKI::AttributeTypeAndValue(kKisaHsm, OssOpen(platform::ByteView(kDerNull))));
        }
        return entries;
    });
}

QMPKI::ProofOfPossession CMPPKIMessage::makeProofOfPossession(
    const ByteArray* sig, RSAPublicKey* key, const QMPKI::AlgorithmIdentifier* popoAlg) {
    return step(kCmpPopNotMade, "PKI Message의 proofOfPossession 생성에 실패하였습니다."_ko, [&] {
        QMPKI::ProofOfPossession proof;
        proof.set_signature(makePOPOSigningKey(sig, key, popoAlg));
        return proof;
    });
}

QMPKI::POPOSigningKey CMPPKIMessage::makePOPOSigningKey(const ByteArray* sig, RSAPublicKey* key,
                                                        const QMPKI::AlgorithmIdentifier* popoAlg) {
    return step(kCmpPopSigningKeyNotMade, "PKI Message의 POPOSigningKey 생성에 실패하였습니다."_ko,
                [&] {
                    QMPKI::POPOSigningKey signing;
                    signing.set_poposkInput(makePOPOSigningKeyInput(key));
                    signing.set_algorithmIdentifier(requireGiven(kLog, popoAlg));
                    signing.set_signature(OssBitString(requireGiven(kLog, sig).view()));
                    return signing;
                });
}

QMPKI::POPOSigningKeyInput CMPPKIMessage::makePOPOSigningKeyInput(RSAPublicKey* key) {
    return step(kCmpPopInputNotMade, "PKI Message의 POPOSigningKeyInput 생성에 실패하였습니다."_ko,
                [&] {
                    QMPKI::POPOSigningKeyInput input;
                    input.get_authInfo().set_sender(mailbox(" "));
                    input.set_publicKey(keyInfoOf(key));
                    return input;
                });
}

std::unique_ptr<ByteArray> CMPPKIMessage::makeEncodedPOPOSingingKeyInput(RSAPublicKey* key) {
    return step(
        kCmpPopSigningKeyNotMade, "PKI Message의 POPOSigningKey 생성에 실패하였습니다."_ko, [&] {
            return std::make_unique<ByteArray>(
                encodeDer<QMPKI::POPOSigningKeyInput_PDU>(kLog, makePOPOSigningKeyInput(key)));
        });
}

QMPKI::RevReqContent CMPPKIMessage::makeRevReqContent(const QString& serial1,
                                                      const QString& serial2,
                                                      PKIXCMP_REVOCATION_REASON reason) {
    return step(kCmpRevDetailsNotMade, "PKI Message의 RevReqContent 생성에 실패하였습니다."_ko,
                [&] {
                    if (serial1.isEmpty() && serial2.isEmpty()) {
                        kLog.fail<PKIException>(kNullArgument,
                                                "rr 메시지 생성 시 사용자 인증서가 필요합니다."_ko);
                    }
                    QMPKI::RevReqContent details;
                    for (const QString* serial : {&serial1, &serial2}) {
                        if (!serial->isEmpty()) {
                            details.push_back(makeRevDetails(*serial, reason));
                        }
                    }
                    return details;
                });
}

QMPKI::RevDetails CMPPKIMessage::makeRevDetails(const QString& serialHex,
                                                PKIXCMP_REVOCATION_REASON reason) {
    return step(kCmpRevDetailsNotMade, "PKI Message의 RevDetails 생성에 실패하였습니다."_ko, [&] {
        QMPKI::RevDetails details(makeCertTemplate(serialHex));
        OssBitString flags;
        Util::setRevocationReason(&flags, reason);
        details.set_revocationReason(flags);
        return details;
    });
}

QMPKI::PKIXCMP_CertStatus CMPPKIMessage::makeCertStatus(int certReqId,
                                                        const X509Certificate* certificate) {
    return step(kCmpRevDetailsNotMade, "PKI Message의 CertStatus 생성에 실패하였습니다."_ko, [&] {
        const X509Certificate& given = requireGiven(kLog, certificate);
        const std::unique_ptr<MessageDigest> digest(MessageDigest::getInstance(&given));
        ByteArray hash;
        digest->digest(encodingOf(given), &hash);
        QMPKI::PKIXCMP_CertStatus status;
        status.set_certHash(OssString(hash.view()));
        status.set_certReqId(certReqId);
        return status;
    });
}

QMPKI::PBMParameter CMPPKIMessage::makePBMParameter(int saltLength, int iterationCount) {
    return step(kCmpProtectedPartNotMade, "PBMParameter 생성에 실패하였습니다."_ko, [&] {
        return QMPKI::PBMParameter(randomOctets(saltLength), withNullParameters(kSha256),
                                   iterationCount, withNullParameters(kHmacSha1));
    });
}

std::unique_ptr<ByteArray> CMPPKIMessage::makeEncodedPBMParameter(int saltLength,
                                                                  int iterationCount) {
    return step(kCmpProtectedPartNotMade, "DER-encoded PBMParameter 생성에 실패하였습니다."_ko,
                [&] {
                    return std::make_unique<ByteArray>(encodeDer<QMPKI::PBMParameter_PDU>(
                        kLog, makePBMParameter(saltLength, iterationCount)));
                });
}

QMPKI::PBMParameter CMPPKIMessage::getPBMParameter() const {
    return step(kCmpPbmParameterNotRead,
                "PKI Header에서 PBMParameter를 가져오는데 실패하였습니다."_ko, [&] {
                    const OssString& parameters = requireGiven(kLog, impl_.getProtectionParams());
                    return decodeDer<QMPKI::PBMParameter_PDU>(kLog, parameters.bytes());
                });
}

QMPKI::ProtectedPart CMPPKIMessage::makeProtectedPart() const {
    return step(kCmpProtectedPartNotMade, "protectedPart 생성에 실패하였습니다."_ko,
                [&] { return QMPKI::ProtectedPart(*impl_.getHeader(), *impl_.getBody()); });
}

std::unique_ptr<ByteArray> CMPPKIMessage::makeEncodedProtectedPart() const {
    return step(kCmpProtectedPartNotMade, "DER-encoded protectedPart 생성에 실패하였습니다."_ko,
                [&] {
                    if (impl_.getBody()->get_selection() == 0) {
                        kLog.fail<CMPException>(kCmpProtectedPartNotMade,
                                                "먼저 PKIBody가 설정되어야 합니다."_ko);
                    }
                    return std::make_unique<ByteArray>(
                        encodeDer<QMPKI::ProtectedPart_PDU>(kLog, makeProtectedPart()));
                });
}

void CMPPKIMessage::makeProtection(const QString& authCode, const ByteArray* signature) {
    step(kCmpProtectionNotMade, "PKI Message의 protection 생성에 실패하였습니다."_ko, [&] {
        const QMPKI::AlgorithmIdentifier* algorithm = impl_.getProtectionAlg();
        if (algorithm == nullptr) {
            kLog.fail<QMPKI::NullPointerException>(
                kNullArgument, "PKIMessage Header에 ProtectionAlg 필드가 없습니다."_ko);
        }
        ByteArray protection;
        if (isPasswordBasedMac(algorithm->get_algorithm())) {
            if (authCode.isEmpty()) {
                kLog.fail<QMPKI::NullPointerException>(kNullArgument,
                                                       "입력된 인가코드 값이 없습니다."_ko);
            }
            protection = passwordMac(getPBMParameter(), *makeEncodedProtectedPart(), authCode);
        } else {
            if (signature == nullptr || signature->isEmpty()) {
                kLog.fail<QMPKI::NullPointerException>(kNullArgument,
                                                       "입력된 protection 서명값이 없습니다."_ko);
            }
            protection = *signature;
        }
        impl_.setProtection(OssBitString(protection.view()));
    });
}

bool CMPPKIMessage::verifyProtection(const QString& authCode, RSAPublicKey* caKey) const {
    return step(kCmpProtectionRefused, "PKI Message의 Protection 검증에 실패하였습니다."_ko, [&] {
        const std::unique_ptr<ByteArray> data = makeEncodedProtectedPart();
        const QMPKI::AlgorithmIdentifier* algorithm = impl_.getProtectionAlg();
        if (algorithm == nullptr) {
            kLog.fail<QMPKI::NullPointerException>(
                kNullArgument, "PKIMessage Header에 ProtectionAlg 필드가 없습니다."_ko);
        }
        const QMPKI::PKIProtection* protection = impl_.getProtection();
        if (isPasswordBasedMac(algorithm->get_algorithm())) {
            if (authCode.isEmpty()) {
                kLog.fail<QMPKI::NullPointerException>(
                    kNullArgument,
                    "Protection 검증 시 passwordBasedMac 방식인 경우, 인가코드가 필요합니다."_ko);
            }
            const ByteArray mac = passwordMac(getPBMParameter(), *data, authCode);
            return protection != nullptr && *protection == OssBitString(mac.view());
        }
        if (caKey == nullptr) {
            kLog.fail<QMPKI::NullPointerException>(
                kNullArgument,
                "Protection 검증 시 signature 방식인 경우, 인증기관 공개키가 필요합니다."_ko);
        }
        return protection != nullptr &&
               verifies(*caKey, algorithm->get_algorithm(), *data, *protection);
    });
}

// Reading answers.

std::unique_ptr<X509Certificate> CMPPKIMessage::getCaCert() const {
    return step(kCmpPartMissing, "genp에서 인증기관 인증서를 꺼내오는데 실패하였습니다."_ko,
                [&]() -> std::unique_ptr<X509Certificate> {
                    const QMPKI::GenRepContent* genp = impl_.getGenp();
                    if (genp == nullptr) {
                        kLog.fail<CMPException>(kCmpWrongMessageType, "genp 메시지가 아닙니다."_ko);
                    }
                    if (genp->empty()) {
                        return nullptr;
                    }
                    const OssString* value = genp->front().get_infoValue();
                    const ByteArray der(value != nullptr ? value->bytes() : platform::ByteView());
                    return std::make_unique<X509Certificate>(decodedCertificate(der));
                });
}

const QMPKI::CertRepMessage& CMPPKIMessage::certReply(const char* notThatText) const {
    if (const auto* ip = impl_.getIp()) {
        return *ip;
    }
    if (const auto* kup = impl_.getKup()) {
        return *kup;
    }
    kLog.fail<CMPException>(kCmpWrongMessageType, "%s", notThatText);
}

const QMPKI::CMPCertificates* CMPPKIMessage::getCAPubs() const {
    return step(kCmpPartMissing, "ip 또는 kup의 CAPubs를 가져오는데 실패하였습니다."_ko, [&] {
        return certReply("ip 또는 kup 메시지가 아닙니다."_ko.c_str()).get_caPubs();
    });
}

std::unique_ptr<QMPKI::CertResponse> CMPPKIMessage::getCertResponse(int certReqId) const {
    return step(kCmpPartMissing, "ip 또는 kup에서 사용자 인증서를 꺼내오는데 실패하였습니다."_ko,
                [&]() -> std::unique_ptr<QMPKI::CertResponse> {
                    for (const auto& response :
                         certReply("ip 또는 kup 메시지가 아닙니다."_ko.c_str()).get_response()) {
                        if (response.get_certReqId() == certReqId) {
                            return std::make_unique<QMPKI::CertResponse>(response);
                        }
                    }
                    return nullptr;
                });
}

std::unique_ptr<X509Certificate> CMPPKIMessage::getUserCert(int certReqId) const {
    const std::unique_ptr<QMPKI::CertResponse> response = getCertResponse(certReqId);
    return step(kCmpPartMissing, "ip 또는 kup에서 사용자 인증서를 꺼내오는데 실패하였습니다."_ko,
                [&]() -> std::unique_ptr<X509Certificate> {
                    const QMPKI::CertifiedKeyPair* pair =
                        response != nullptr ? response->get_certifiedKeyPair() : nullptr;
                    const QMPKI::CMPCertificate* carried =
                        pair != nullptr ? pair->get_certOrEncCert().get_certificate() : nullptr;
                    if (carried == nullptr || carried->get_x509v3PKCert() == nullptr) {
                        return nullptr;
                    }
                    auto certificate = std::make_unique<X509Certificate>();
                    certificate->decode(carried->get_x509v3PKCert());
                    return certificate;
                });
}

QMPKI::PKIStatusInfo CMPPKIMessage::getPKIStatusInfo(int certReqId) const {
    return step(
        kCmpPartMissing, "ip, kup 또는 rp에서 PKIStatusInfo를 꺼내오는데 실패하였습니다."_ko, [&] {
            if (const auto* rp = impl_.getRp()) {
                return rp->get_status().empty() ? QMPKI::PKIStatusInfo() : rp->get_status().front();
            }
            if (const auto* error = impl_.getError()) {
                return error->get_pKIStatusInfo();
            }
            for (const auto& response :
                 certReply("ip, kup 또는 rp 메시지가 아닙니다."_ko.c_str()).get_response()) {
                if (response.get_certReqId() == certReqId) {
                    return response.get_status();
                }
            }
            return QMPKI::PKIStatusInfo();
        });
}

int CMPPKIMessage::getNumberOfPKIStatusInfo() const {
    return step(
        kCmpPartMissing, "ip, kup 또는 rp에서 PKIStatusInfo 개수를 가져오는데 실패하였습니다."_ko,
        [&] {
            if (const auto* rp = impl_.getRp()) {
                return static_cast<int>(rp->get_status().size());
            }
            return static_cast<int>(
                certReply("ip, kup 또는 rp 메시지가 아닙니다."_ko.c_str()).get_response().size());
        });
}

const QMPKI::CertReqMsg& CMPPKIMessage::requestAt(int certReqId, int code) const {
    if (certReqId != 0 && certReqId != 1) {
        kLog.fail<PKIException>(kInvalidArgument, "certID 범위가 잘못되었습니다."_ko);
    }
    const QMPKI::CertReqMessages& requests = requestsOf(impl_);
    if (requests.empty()) {
        kLog.fail<CMPException>(code,
                                "PKI Message의 certReqMessages에 certReqMsg 필드가 없습니다."_ko);
    }
    if (certReqId == 1 && requests.size() != 2) {
        kLog.fail<CMPException>(
            code, "PKI Message의 certReqMessages에 certReqMsg 필드가 2개가 아닙니다."_ko);
    }
    return certReqId == 0 ? requests.front() : *std::next(requests.begin());
}

std::unique_ptr<RSAPublicKey> CMPPKIMessage::getPublicKeyFromPOP(int certReqId) const {
    return step(
        kCmpPopKeyMissing,
        "PKI Message의 POPOSigningKeyInput에서 공개키를 가져오는데 실패하였습니다."_ko, [&] {
            const QMPKI::CertReqMsg& request = requestAt(certReqId, kCmpPopKeyMissing);
            const QMPKI::ProofOfPossession* proof = request.get_popo();
            if (proof == nullptr) {
                kLog.fail<CMPException>(
                    kCmpPopKeyMissing,
                    "PKI Message의 certReqMsg에 proofOfPossession 필드가 없습니다."_ko);
            }
            const QMPKI::POPOSigningKey* signing = proof->get_signature();
            if (signing == nullptr) {
                kLog.fail<CMPException>(
                    kCmpPopKeyMissing,
                    "PKI Message의 prrofOfPossession에 POPOSigningKey 필드가 없습니다."_ko);
            }
            const QMPKI::POPOSigningKeyInput* input = signing->get_poposkInput();
            if (input == nullptr) {
                kLog.fail<CMPException>(
                    kCmpPopKeyMissing,
                    "PKI Message의 POPOSigningKey에 POPOSigningKeyInput 필드가 없습니다."_ko);
            }
            auto key = std::make_unique<RSAPublicKey>();
            key->setSubjectPublicKeyInfo(&input->get_publicKey());
            return key;
        });
}

std::unique_ptr<RSAPublicKey> CMPPKIMessage::getPublicKeyFromCertTemplate(int certReqId) const {
    return step(
        kCmpTemplateKeyMissing,
        "PKI Message의 certTemplate에서 공개키를 가져오는데 실패하였습니다."_ko, [&] {
            const QMPKI::CertReqMsg& request = requestAt(certReqId, kCmpTemplateKeyMissing);
            const QMPKI::SubjectPublicKeyInfo* info =
                request.get_certReq().get_certTemplate().get_publicKey();
            if (info == nullptr) {
                kLog.fail<CMPException>(
                    kCmpTemplateKeyMissing,
                    "PKI Message의 certTemplate에 SubjectPublicKeyInfo 필드가 없습니다."_ko);
            }
            auto key = std::make_unique<RSAPublicKey>();
            key->setSubjectPublicKeyInfo(info);
            return key;
        });
}
