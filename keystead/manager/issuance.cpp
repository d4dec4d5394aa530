#include "keystead/cltk/cmp.h"
#include "keystead/cltk/pkcs11_cmp.h"
#include "keystead/kit/lists.h"
#include "keystead/manager/cert_issue_management.h"
#include "keystead/manager/password_rule.h"
#include "keystead/manager/replacement.h"
#include "keystead/manager/success_log.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"

namespace keystead {
namespace {

// Lets a context use the token service's session while this object lives.
class LentSession {
public:
    LentSession(CLTK_API_CTX* context, const CPKCS11Util& service) : context_(context) {
        context_->pCryptoki = service.cryptoki();
    }
    ~LentSession() { context_->pCryptoki.reset(); }
    LentSession(const LentSession&) = delete;
    LentSession& operator=(const LentSession&) = delete;

private:
    CLTK_API_CTX* context_;
};

std::vector<std::string> fileNamesOf(ByteView types, bool withCaPubs) {
    std::vector<std::string> names;
    for (const ByteString& type : kit::readObjectSet(types)) {
        names.push_back(type.str() + "Cert.der");
        names.push_back(type.str() + "Pri.key");
    }
    if (withCaPubs) {
        names.emplace_back("CaPubs");
    }
    return names;
}

}  // namespace

int CCertIssueManagement::CertIssue(IssuedCert& issued, ByteString& message) {
    return run("CertIssue", kMgmtIssueFailed, message, [&] {
        CheckInit();
        tokenService_ = std::make_unique<CPKCS11Util>();
        preset_.useDialogs ? askForIssuance() : takePresetForIssuance();
        WriteClientLog("CertIssue No UI");
        if (cert_.medium == kMediaToken) {
            issueOnToken();
        } else if (!issueInSoftware()) {
            message = errors_.text();
        }

        CStorageWrapper::CertInfo info;
        if (storage_->GetCertBaseInfo(cert_.signCert, info) != 0) {
            fail(storage_->GetErrorInfo());
        }
        cert_.subjectDn = info.subjectDn;
        report(issued);
        logSuccess(issued.validity.text());
        return kMgmtOk;
    });
}

void CCertIssueManagement::askForIssuance() {
    const auto codes = dialogs().askIssueCodes();
    if (!codes) {
        cancel("인증서 발급을 취소하였습니다"_ko);
    }
    codes_ = *codes;
    try {
        SelectDevice(kNoMedium);
    } catch (const Stop& stop) {
        if (stop.result == kMgmtCancelled || stop.result == kMgmtReported) {
            cancel({}, stop.result);
        }
        showFailure("오류"_ko);
        throw Stop{kMgmtCancelled};
    }
    try {
        if (cert_.medium != kMediaToken) {
            InputPWD();
        }
    } catch (const Stop&) {
        showFailure("주의"_ko);
        throw;
    }
}

void CCertIssueManagement::takePresetForIssuance() {
    WriteClientLog("CertIssue No UI");
    codes_ = {preset_.referenceNumber, preset_.authorizationCode.text()};
    cert_.medium = preset_.medium;
    cert_.mediumName = preset_.mediumName();
    cert_.password = preset_.newPassword;
    if (!isDisk(cert_.medium)) {
        cert_.pin = preset_.pin;
    }

    if (cert_.medium == kMediaToken) {
        openPresetToken();
        return;
    }
    // Another operation's configuration has no new password, and a key would lie in the clear.
    if (std::string fault; !CheckPasswordRule(cert_.password.text(), fault)) {
        fail(causeOf(kMgmtBadConfiguration, fault));
    }
    // Each step of the saving would spend one of the card's few tries on a wrong PIN.
    if (cert_.medium == kMediaSmartCard &&
        readCardCertificate(Entry::Page).code == cltk::kErrWrongCardPin) {
        fail(causeOf(storage::kWrongCardPin));
    }
}

void CCertIssueManagement::openPresetToken() {
    const auto driver = listedDriver(cert_.mediumName);
    const int code = driver ? openTokenService(*tokenService_, *driver) : cltk::kErrLibraryLoad;
    if (code == cltk::kErrLibraryLoad) {
        fail(causeOf(storage::kDriverNotLoaded, "보안토큰 드라이버를 로드할 수 없습니다."_ko));
    }
    if (code != cltk::kOk) {
        fail(errorOf(*tokenService_));
    }
    PKCS11OpenSession2(Entry::Page);
}

void CCertIssueManagement::issueOnToken() {
    const LentSession lent(context_, *tokenService_);
    cltk::TokenKeyIds keyIds;
    sendToAuthority(
        {"인증서 발급요청을 하고 있습니다"_ko, "( 인증서 발급에 1분 정도 소요될 수 있습니다. )"_ko},
        {"인증서 발급요청을 하고 있습니다.(HTTP)"_ko, "** 발급 시간이 1분 정도 소요됩니다.**"_ko},
        [&](const char* host, int port) {
            return context_.run(cltk::operation::kPkcs11CmpCertRequest, [&](CLTK_API_CTX& toolkit) {
                keyIds = cltk::requestCertificatesOnToken(toolkit, authority(host, port),
                                                          codes_.referenceNumber.c_str(),
                                                          codes_.authorizationCode.c_str());
            });
        });
    if (tokenService_->ReadCert(keyIds.signKeyId.view(), &cert_.signCert) != cltk::kOk) {
        fail(errorOf(*tokenService_));
    }
}

bool CCertIssueManagement::issueInSoftware() {
    const std::string& duration = "( 인증서 발급에 1분 정도 소요될 수 있습니다. )"_ko;
    CmpRecords reply;
    std::optional<std::string> kept;
    sendToAuthority(
        {"인증서 발급요청을 하고 있습니다"_ko, duration},
        {"인증서 발급요청을 하고 있습니다.(HTTP)"_ko, duration}, [&](const char* host, int port) {
            const int code =
                context_.run(cltk::operation::kCmpCertRequest2, [&](CLTK_API_CTX& toolkit) {
                    reply = cltk::requestCertificates(toolkit, authority(host, port),
                                                      codes_.referenceNumber.c_str(),
                                                      codes_.authorizationCode.c_str());
                });
            WriteClientLog("\n  - 15208 CMP end" + context_.errorText());
            if (code == cltk::kOk) {
                kept = keepUntilStored(reply);
            }
            return code;
        });
    WriteClientLog("Certificate Save Start");
    takeReply(reply);
    const bool stored = storeIssued(reply);  // Or else backed up, unless it stops.
    dropKept(kept);
    return stored;
}

bool CCertIssueManagement::storeIssued(const CmpRecords& reply) {
    const MediaType target = cert_.medium;
    std::optional<SupersededFiles> superseded;
    if (MakeCertPath() == kMgmtOk) {
        if (isDisk(target)) {
            superseded.emplace(cert_.folder, cert_.password);
        } else {
            storage_->DeleteCardCert(cert_.password, cert_.pin, /*withoutPassword=*/true);
        }
    }

    const Saved saved = SaveCertNKey(reply);
    if (saved.result == kMgmtOk) {
        if (superseded && cert_.medium == target) {
            superseded->removeAllBut(fileNamesOf(reply.types.view(), !reply.caPubs.empty()));
        }
        return true;
    }
    errors_.SetErrorInfo(step_, kMgmtIssueFailed, errors_.record());
    if (SaveCertBackup(reply) != 0 && !saved.pairsStored) {
        throw Stop{kMgmtIssueFailed};
    }
    return false;
}

}  // namespace keystead
