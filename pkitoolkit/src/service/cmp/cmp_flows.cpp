#include "pkitoolkit/src/service/cmp/cmp_client.h"

#include "pkitoolkit/src/service/cmp/client_steps.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/secure_random.h"

using namespace pkitoolkit;
using namespace pkitoolkit::cmp;
using QMPKI::X509Certificate;

namespace {

constexpr int kRandomSize = 20;

// A `CMPException` of a step of a flow leaves with the step's code and its text.
template <class Body>
decltype(auto) flowStep(int code, Body&& body, Site site = Site::current()) {
    try {
        return body();
    } catch (const CMPException& failure) {
        if (code == kCmpAnswerNotParsed && failure.getErrorCode() == kCmpNotDecoded) {
            kLog.fail<CMPException>({code, site},
                                    "서버로부터 받은 메시지가 CMP 메시지가 아닙니다."_ko);
        }
        kLog.fail<CMPException>({code, site}, "%s", failure.what());
    }
}

// The whole flow: a `CMPException` keeps its code, another toolkit failure gets `otherCode`.
template <class Body>
void flow(const std::string& format, int otherCode, Body&& body, Site site = Site::current()) {
    try {
        body();
    } catch (const CMPException& failure) {
        kLog.fail<CMPException>({failure.getErrorCode(), site}, format, failure.what());
    } catch (const PKIException& failure) {
        kLog.fail<CMPException>({otherCode, site}, format, failure.what());
    }
}

ByteArray randomValue() {
    ByteArray random;
    SecureRandom::generateRandom(kRandomSize, random);
    return random;
}

void save(const char* file, const ByteArray& bytes) {
    FileUtil::save(file, bytes, true);
}

ByteArray encoded(CMPPKIMessage& message) {
    ByteArray der;
    message.encode(&der);
    return der;
}

// The bits of a public key, as a certificate that holds it has them.
ByteArray keyBits(const RSAPublicKey* key) {
    ByteArray bits;
    if (key != nullptr) {
        key->getSubjectPublicKey(&bits);
    }
    return bits;
}

// One request of a flow and its answer, each kept in its file; `read` takes the answer in.
template <class Read>
void exchange(CMP& cmp, CMPSender& sender, const ByteArray& request, const char* requestFile,
              int code, const char* answerFile, Read&& read, Site site = Site::current()) {
    save(requestFile, request);
    ByteArray answer;
    const auto send = [&] { cmp.sendPKIMessage(&sender, &request, &answer); };
    flowStep(code, send, site);
    save(answerFile, answer);
    flowStep(
        kCmpAnswerNotParsed,
        [&] {
            CMPPKIMessage reply;
            reply.decode(answer);
            read(reply);
        },
        site);
}

}  // namespace

int CMP::sendPKIMessage(CMPSender* sender, const ByteArray* request, ByteArray* response) {
    return sameCode([&] {
        if (sender == nullptr || request == nullptr || response == nullptr) {
            kLog.fail<PKIException>(kNullArgument, "입력된 매개변수가 없습니다."_ko);
        }
        if (sender->sendRequest(request) < 0) {
            kLog.fail<CMPException>(kCmpGenmExchangeFailed, "CMP 메시지 전송에 실패하였습니다."_ko);
        }
        const int received = sender->recvResponse(response);
        if (received <= 0) {
            kLog.fail<CMPException>(kCmpGenmExchangeFailed, "CMP 메시지 수신에 실패하였습니다."_ko);
        }
        return received;
    });
}

// Sends the confirmation. Any answer ends the exchange, but an error message is a refusal.
void CMP::confirm(CMPSender& sender, CMPPKIMessage& confirmation, const char* file) {
    const ByteArray der = encoded(confirmation);
    save(file, der);
    flowStep(kCmpConfExchangeFailed, [&] {
        ByteArray answer;
        sendPKIMessage(&sender, &der, &answer);
        CMPPKIMessage reply;
        try {
            reply.decode(answer);
        } catch (const CMPException&) {
            return;
        }
        if (reply.getMessageType() == PKIXCMP_ERROR) {
            failWithStatus(kCmpConfExchangeFailed, reply.getPKIStatusInfo(0));
        }
    });
}

void CMP::issueCert(const QString& caUrl, int port, const X509Certificate* caOperCert,
                    const QString& referenceNumber, const QString& authCode, const QString& ssn,
                    const QString& password) {
    flow("인증서 발급에 실패하였습니다.\n\n%s"_ko, kCmpErrorAnswer, [&] {
        if (caUrl.isEmpty()) {
            missing("인증서 발급시 CA URL 주소가 필요합니다."_ko);
        }
        if (caOperCert == nullptr) {
            missing("인증서 발급시 CA 운영용 인증서가 필요합니다."_ko);
        }
        requireIssueCodes(referenceNumber, authCode);
        if (password.isEmpty() && !secureToken) {
            missing("인증서 발급시 개인키를 암호화할 패스워드가 필요합니다."_ko);
        }
        const std::unique_ptr<CMPSender> sender(CMPSenderFactory::createCMPSender(protocol_));
        sender->setCMPServer(caUrl, port);
        caOperCert_ = std::make_unique<X509Certificate>(*caOperCert);

        exchange(*this, *sender, encoded(*makeIssueGenm(referenceNumber, authCode)),
                 "issue_genm.ber", kCmpGenmExchangeFailed, "issue_genp.ber",
                 [&](CMPPKIMessage& genp) { parseGenp(&genp, authCode); });

        const ByteArray random = randomValue();
        generateKeyPair(password, &random);
        exchange(*this, *sender,
                 encoded(*makeIr(caOperCert_.get(), referenceNumber, authCode, ssn, &random)),
                 "issue_ir.ber", kCmpIrExchangeFailed, "issue_ip.ber",
                 [&](CMPPKIMessage& ip) { parseIp(&ip, authCode); });

        confirm(*sender, *makeIssueCertConf(referenceNumber, authCode), "issue_certconf.ber");
        if (secureToken) {
            storeOnToken(random, false);
        }
    });
}

void CMP::updateCert(const QString& caUrl, int port, const X509Certificate* caOperCert,
                     const QString& password) {
    flow("인증서 갱신에 실패하였습니다.\n\n%s"_ko, kCmpUpdateFailed, [&] {
        if (caUrl.isEmpty()) {
            missing("인증서 갱신시 CA URL 주소가 필요합니다."_ko);
        }
        if (caOperCert == nullptr) {
            missing("인증서 갱신시 CA 운영용 인증서가 필요합니다."_ko);
        }
        if (password.isEmpty() && !secureToken) {
            missing("인증서 갱신시 개인키를 암호화할 패스워드가 필요합니다."_ko);
        }
        if (!oldSign_.certificate && !oldKm_.certificate) {
            missing("인증서 갱신시 기존 인증서가 필요합니다."_ko);
        }
        if (!secureToken && !oldSign_.key && !oldKm_.key) {
            missing("인증서 갱신시 보안토큰을 사용하지 않을 경우, 기존 개인키가 필요합니다."_ko);
        }
        const std::unique_ptr<CMPSender> sender(CMPSenderFactory::createCMPSender(protocol_));
        sender->setCMPServer(caUrl, port);
        caOperCert_ = std::make_unique<X509Certificate>(*caOperCert);

        Keys& reference = oldSign_.certificate ? oldSign_ : oldKm_;
        RSAPrivateKey* key = secureToken ? nullptr : reference.key.get();
        RSAPublicKey* publicKey = secureToken ? nullptr : reference.publicKey.get();
        X509Certificate* oldCert = reference.certificate.get();

        exchange(*this, *sender, encoded(*makeUpdateGenm(oldCert, key, publicKey)),
                 "update_genm.ber", kCmpGenmExchangeFailed, "update_genp.ber",
                 [&](CMPPKIMessage& genp) { parseGenp(&genp, ""); });

        const ByteArray random = randomValue();
        generateKeyPair(password, &random);
        // Reading the kup puts the certified keys in place of these.
        const ByteArray signAsked = keyBits(sign_.publicKey.get());
        const ByteArray kmAsked = keyBits(km_.publicKey.get());
        exchange(*this, *sender, encoded(*makeKur(oldCert, key, publicKey, &random)),
                 "update_kur.ber", kCmpKurExchangeFailed, "update_kup.ber",
                 [&](CMPPKIMessage& kup) { parseKup(&kup); });

        confirm(
            *sender,
            *makeUpdateCertConf(sign_.certificate.get(), sign_.key.get(), sign_.publicKey.get()),
            "update_certconf.ber");
        if (secureToken) {
            // The old objects go once their successors are stored, so these must work.
            const bool signIsOurs =
                genCert_ == CMP_GEN_KM || keyBits(sign_.publicKey.get()) == signAsked;
            const bool kmIsOurs =
                genCert_ == CMP_GEN_SIGN || keyBits(km_.publicKey.get()) == kmAsked;
            if (!signIsOurs || !kmIsOurs) {
                kLog.fail<CMPException>(
                    kCmpUserCertMissing,
                    "kup 메시지의 사용자 인증서가 요청한 키의 인증서가 아닙니다."_ko);
            }
            storeOnToken(random, true);
        }
    });
}

void CMP::revokeCert(const QString& caUrl, int port, PKIXCMP_REVOCATION_REASON reason) {
    try {
        if (caUrl.isEmpty()) {
            missing("인증서 폐지시 CA URL 주소가 필요합니다."_ko);
        }
        if (!sign_.certificate && !km_.certificate) {
            missing("인증서 폐지시 기존 인증서가 필요합니다."_ko);
        }
        const std::unique_ptr<CMPSender> sender(CMPSenderFactory::createCMPSender(protocol_));
        sender->setCMPServer(caUrl, port);
        exchange(*this, *sender,
                 encoded(*makeRr(sign_.certificate.get(), km_.certificate.get(), sign_.key.get(),
                                 sign_.publicKey.get(), reason)),
                 "revoke_rr.ber", kCmpRrExchangeFailed, "revoke_rp.ber",
                 [&](CMPPKIMessage& rp) { parseRp(&rp); });
    } catch (const CMPException& failure) {
        kLog.fail<CMPException>(failure.getErrorCode(), "인증서 폐지에 실패하였습니다.\n\n%s"_ko,
                                failure.what());
    } catch (const PKIException& failure) {
        kLog.fail<CMPException>(kCmpRevocationFailed, "인증서 폐지에 실패하였습니다.\n%s"_ko,
                                failure.what());
    }
}
