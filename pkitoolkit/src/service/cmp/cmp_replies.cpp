#include "pkitoolkit/src/service/cmp/cmp_client.h"

#include <algorithm>
#include <optional>

#include "pkitoolkit/src/service/cmp/client_steps.h"
#include "pkitoolkit/src/service/cmp/oids.h"
#include "pkitoolkit/src/service/common.h"
#include "pkitoolkit/src/service/engine/cmp_engine.h"
#include "pkitoolkit/src/toolkit_main.h"
#include "pkitoolkit/src/x509/ca_list.h"

using namespace pkitoolkit;
using namespace pkitoolkit::cmp;
using QMPKI::X509Certificate;

namespace {

bool sameKey(const X509Certificate& a, const X509Certificate& b) {
    ByteArray first;
    ByteArray second;
    a.getSubjectPublicKey(&first);
    b.getSubjectPublicKey(&second);
    return first == second;
}

// Refuses an answer that is an error message or not of one of the expected types.
void requireAnswer(CMPPKIMessage& reply, std::initializer_list<PKIXCMP_MESSAGETYPE> types,
                   const std::string& otherwise, Site site = Site::current()) {
    if (reply.getMessageType() == PKIXCMP_ERROR) {
        failWithStatus(kCmpErrorAnswer, reply.getPKIStatusInfo(0), site);
    }
    if (std::ranges::find(types, reply.getMessageType()) == types.end()) {
        kLog.fail<CMPException>({kCmpWrongMessageType, site}, "%s", otherwise.c_str());
    }
}

}  // namespace

// Whether the CA certificate that a signed genp carries may vouch for it.
bool CMP::vouchesForItself(const X509Certificate& carried) const {
    const ToolkitLock lock(kLog);
    if (CAList::isEmpty() || CAList::contains(carried)) {
        return true;
    }
    bool cA = false;
    int pathLength = 0;
    carried.getBasicConstraints(&cA, &pathLength);
    if (cA && hasListedIssuer(carried)) {
        return true;
    }
    return caOperCert_ != nullptr &&
           (sameKey(carried, *caOperCert_) || caOperCert_->verifySignature(&carried));
}

bool CMP::parseGenp(CMPPKIMessage* genp, const QString& authCode) {
    return own(
        kCmpAnswerNotParsed, "genp 메시지 분석에 실패하였습니다."_ko,
        [&] {
            CMPPKIMessage& message = requireGiven(kLog, genp);
            requireAnswer(message, {PKIXCMP_GENP}, "genp 메시지가 아닙니다."_ko);
            // Kept only once it proved itself: it checks the ip or kup that follows.
            caCert_.reset();
            std::unique_ptr<X509Certificate> carried = message.getCaCert();
            if (carried == nullptr) {
                kLog.fail<CMPException>(
                    kCmpPartMissing, "genp 메시지에서 CA 인증서를 가져오는데 실패하였습니다."_ko);
            }
            RSAPublicKey key = rsaKeyOf(*carried);
            const auto* algorithm = message.impl().getProtectionAlg();
            const bool signedGenp =
                algorithm != nullptr && algorithm->get_algorithm() != OssEncOID(kPasswordBasedMac);
            if (!message.verifyProtection(authCode, &key) ||
                (signedGenp && !vouchesForItself(*carried))) {
                kLog.fail<CMPException>(kCmpProtectionRefused,
                                        "genp 메시지의 프로텍션 검증에 실패하였습니다."_ko);
            }
            caCert_ = std::move(carried);
            const QMPKI::PKIFreeText* freeText = message.getHeader()->get_freeText();
            parseFreetext(freeText != nullptr && !freeText->empty()
                              ? QString::fromUtf8(freeText->front().text())
                              : QString());
            if (!message.getTransactionID().isEmpty()) {
                transactionId_ = message.getTransactionID();
            }
            if (!message.getRecipientNonce().isEmpty()) {
                serverNonce_ = message.getRecipientNonce();
            }
            return true;
        },
        true);
}

void CMP::parseFreetext(const QString& text) {
    own(kCmpFreeTextNotParsed, "freetext 분석에 실패하였습니다."_ko, [&] {
        if (text.isEmpty()) {
            kLog.fail<QMPKI::NullPointerException>(kNullArgument,
                                                   "입력된 freetext 값이 없습니다."_ko);
        }
        engine::cmp::ToolkitEnvironment read{genCert_, certType_, algName_,
                                             algInfo_, kmKeyGen_, kmKeyBackup_};
        const std::optional<engine::Failure> failure =
            engine::cmp::readEnvironment(text.toUtf8().toStdString(), read);
        genCert_ = static_cast<CMP_GEN_CERT_FLAG>(read.genCert);
        certType_ = read.certType;
        algName_ = read.algName;
        algInfo_ = read.algInfo;
        kmKeyGen_ = read.kmKeyGen;
        kmKeyBackup_ = read.kmKeyBackup;
        if (!failure) {
            return;
        }
        if (failure->kind == engine::Failure::Kind::NotAnswered) {
            kLog.fail<PKIException>(kInvalidArgument, "freetext 값이 잘못되었습니다."_ko);
        }
        if (failure->detail.empty()) {
            kLog.fail<CMPException>(kCmpFreeTextWrong, "freetext 값이 잘못되었습니다."_ko);
        }
        kLog.fail<CMPException>(kCmpFreeTextWrong, "freetext의 %s 값이 잘못되었습니다."_ko,
                                failure->detail);
    });
}

// A reply that fails any check here leaves the certificates as they were, so that a caller who
// reads them after a failed flow never gets a forged one.
void CMP::takeCertificates(CMPPKIMessage& reply, const char* kind) {
    Keys sign;
    Keys km;
    sign.certificate = std::move(sign_.certificate);
    sign.publicKey = std::move(sign_.publicKey);
    km.certificate = std::move(km_.certificate);
    km.publicKey = std::move(km_.publicKey);
    ByteArray caPubs = std::move(caPubs_);
    try {
        takeCheckedCertificates(reply, kind);
    } catch (...) {
        sign_.certificate = std::move(sign.certificate);
        sign_.publicKey = std::move(sign.publicKey);
        km_.certificate = std::move(km.certificate);
        km_.publicKey = std::move(km.publicKey);
        caPubs_.clear();
        caPubs_ = std::move(caPubs);
        throw;
    }
}

void CMP::takeCheckedCertificates(CMPPKIMessage& reply, const char* kind) {
    const auto userCertMissing = [&] {
        kLog.fail<CMPException>(kCmpUserCertMissing,
                                "%s 메시지에서 사용자 인증서를 가져오는데 실패하였습니다."_ko,
                                kind);
    };
    const auto certificateAt = [&](int id) {
        auto certificate = reply.getUserCert(id);
        if (certificate == nullptr) {
            userCertMissing();
        }
        return certificate;
    };
    switch (genCert_) {
        case CMP_GEN_SIGN:
            setCertificate(sign_, certificateAt(0).get());
            break;
        case CMP_GEN_KM:
            setCertificate(km_, certificateAt(0).get());
            break;
        case CMP_GEN_BOTH:
            for (const int id : {0, 1}) {
                const auto certificate = certificateAt(id);
                int critical = 0;
                const bool* usage = certificate->getKeyUsage(&critical);
                if (usage != nullptr && usage[kDigitalSignature]) {
                    setCertificate(sign_, certificate.get());
                } else if (usage != nullptr && usage[kKeyEncipherment]) {
                    setCertificate(km_, certificate.get());
                } else {
                    kLog.fail<CMPException>(
                        kCmpUserCertMissing,
                        "%s의 사용자 인증서가 서명용 또는 암호키분배용 인증서가 아닙니다."_ko,
                        kind);
                }
            }
            break;
        default:
            userCertMissing();
    }
    const QMPKI::CMPCertificates* caPubs = reply.getCAPubs();
    if (caPubs == nullptr) {
        kLog.fail<CMPException>(kCmpPartMissing,
                                "%s 메시지에 인증기관 인증서(CAPubs)가 포함되어있지 않습니다."_ko,
                                kind);
    }
    QMPKI::CAPubs list;
    for (const QMPKI::CMPCertificate& each : *caPubs) {
        if (const auto* certificate = each.get_x509v3PKCert()) {
            list.push_back(*certificate);
        }
    }
    caPubs_ = encodeDer<QMPKI::CAPubs_PDU>(kLog, list);
    if (caCert_ == nullptr) {
        kLog.fail<CMPException>(kCmpProtectionRefused,
                                "%s 메시지의 프로텍션 검증에는 인증기관 인증서가 필요합니다."_ko,
                                kind);
    }
    RSAPublicKey key = rsaKeyOf(*caCert_);
    if (!reply.verifyProtection("", &key)) {
        kLog.fail<CMPException>(kCmpProtectionRefused,
                                "%s 메시지의 프로텍션 검증에 실패하였습니다."_ko, kind);
    }
}

bool CMP::parseIp(CMPPKIMessage* ip, const QString& /*unused*/) {
    return own(
        kCmpIpNotParsed, "ip 메시지 분석에 실패하였습니다."_ko,
        [&] {
            CMPPKIMessage& reply = requireGiven(kLog, ip);
            requireAnswer(reply, {PKIXCMP_IP}, "ip 메시지가 아닙니다."_ko);
            takeCertificates(reply, "ip");
            return true;
        },
        true);
}

bool CMP::parseKup(CMPPKIMessage* kup) {
    return own(
        kCmpKupNotParsed, "kup 메시지 분석에 실패하였습니다."_ko,
        [&] {
            CMPPKIMessage& reply = requireGiven(kLog, kup);
            requireAnswer(reply, {PKIXCMP_KUP, PKIXCMP_IP}, "kup 메시지가 아닙니다."_ko);
            takeCertificates(reply, "kup");
            return true;
        },
        true);
}

bool CMP::parseRp(CMPPKIMessage* rp) {
    return own(
        kCmpRpNotParsed, "rp 메시지 분석에 실패하였습니다."_ko,
        [&] {
            CMPPKIMessage& reply = requireGiven(kLog, rp);
            requireAnswer(reply, {PKIXCMP_RP}, "rp 메시지가 아닙니다."_ko);
            if (!reply.getRecipientNonce().isEmpty()) {
                serverNonce_ = reply.getRecipientNonce();
            }
            // Accepted, granted with modifications, or revoked with a warning or notice.
            for (const QMPKI::PKIStatusInfo& status : reply.impl().getRp()->get_status()) {
                const int value = status.get_status();
                if (value != 0 && value != 1 && value != 4 && value != 5) {
                    failWithStatus(kCmpErrorAnswer, status);
                }
            }
            return true;
        },
        true);
}
