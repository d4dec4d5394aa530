/*
 * Asks the authority to suspend or revoke the chosen certificate. Both commands select it and send
 * their request through requestRevocation(), with a reason code that tells the two apart; a
 * revocation may then delete the stored pair as well. Tokens are served through a logged-in
 * session and key IDs, other media through the pairs read from them.
 */
#include "keystead/cltk/cmp.h"
#include "keystead/cltk/pkcs11_cmp.h"
#include "keystead/manager/cert_issue_management.h"
#include "keystead/storage/target_checks.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"
#include "platform/drives.h"

namespace keystead {
namespace {

// Compares only as many leading characters as the root has, ignoring case: if a root is "D:\", the
// path "d:\NPKI" matches.
bool isOnOpticalDrive(std::string_view path) {
    return std::ranges::any_of(platform::listDrives(), [&](const platform::Drive& drive) {
        return drive.kind == platform::DriveKind::Optical &&
               platform::equalsIgnoringCase(path.substr(0, drive.root().size()), drive.root());
    });
}

}  // namespace

int CCertIssueManagement::CertHold(ByteString& message) {
    const auto hold = [&] {
        CertSelect(SelectMode::LifeCycle, kOwnCa);
        requestRevocation(CLTK_REASON_CERTIFICATE_HOLD, "인증서 효력정지 요청을 하고 있습니다."_ko);
        logSuccess();
        return kMgmtOk;
    };
    return run("CertHold", kMgmtHoldFailed, message, hold, LoggedStep::End::Always);
}

int CCertIssueManagement::CertRevoke(ByteString& message) {
    const auto revoke = [&] {
        CertSelect(SelectMode::LifeCycle, kOwnCa);
        // The reason and the consent are both obtained before the request, because cancelling
        // afterwards would not take the revocation back.
        const int reason = SelectResonRevoke();
        if (!userInterface().ask("확인"_ko, "선택한 인증서를 폐지하시겠습니까?"_ko)) {
            cancel();
        }
        requestRevocation(reason, "인증서 폐지요청을 하고 있습니다."_ko);

        // The certificate is revoked by now, so only the stored files are still in question. Those
        // on an optical disc cannot be deleted, and the user is not asked about them.
        if (isOnOpticalDrive(cert_.folder)) {
            logSuccess("인증서 삭제하지 않음"_ko);
        } else if (userInterface().askDefaultNo("확인"_ko,
                                                "폐지한 인증서를 삭제하시겠습니까?"_ko)) {
            // Checked after the answer rather than before the question, so that the time the
            // dialog stood open is covered too.
            if (holdsAnotherPair()) {
                logSuccess("인증서 삭제하지 않음"_ko);
                // The revocation itself succeeded, hence the success code although the pair found
                // there stays.
                return kMgmtOk;
            }
            if (const int code = DeleteCert()) {
                throw Stop{code};
            }
            logSuccess("인증서삭제 완료"_ko);
        }
        return kMgmtOk;
    };
    return run("CertRevoke", kMgmtRevokeFailed, message, revoke, LoggedStep::End::Always);
}

// While the command talked with the authority, another page may have stored a new pair where the
// revoked one lay, of the same subject and often under the same password: that one must not go
// with it. A token's pairs are deleted by their own IDs.
bool CCertIssueManagement::holdsAnotherPair() {
    if (cert_.medium == kMediaSmartCard) {
        const CardContent card = readCardCertificate();
        return card.code == cltk::kOk && !card.certificate.empty() &&
               card.certificate != cert_.signCert;
    }
    if (cert_.medium == kMediaToken) {
        return false;
    }
    const auto stored = readCertificateFile(cert_.folder + "signCert.der");
    // A missing or unreadable file gives false. Certificates are compared here in parsed form,
    // those of a card as bytes.
    return stored && *stored != kit::Certificate(cert_.signCert);
}

void CCertIssueManagement::requestRevocation(int reason, const std::string& progressText) {
    const auto send = [&](const std::function<int(const char*, int)>& request) {
        sendToAuthority({progressText}, {progressText + "(HTTP)"}, request);
    };
    if (cert_.medium == kMediaToken) {
        TokenSession token(context_, cert_.mediumName);
        logInForRevocation(token, reason == CLTK_REASON_CERTIFICATE_HOLD);
        send([&](const char* host, int port) {
            return context_.run(cltk::operation::kPkcs11CmpCertRevoke, [&](CLTK_API_CTX& toolkit) {
                cltk::revokeCertificatesOnToken(toolkit, {host, port, {}}, reason,
                                                {cert_.signKey, cert_.kmKey});
            });
        });
        closeSession(token);
        return;
    }
    // A pair that cannot be read must not keep the others from being revoked.
    CmpRecords records;
    // The result is not used: records is filled even after a failure, so the request goes out with
    // whatever could be read.
    LoadCertsNKeysFromDisk(records);
    send([&](const char* host, int port) {
        return context_.run(cltk::operation::kCmpCertRevoke2, [&](CLTK_API_CTX& toolkit) {
            cltk::revokeCertificates(toolkit, {host, port, {}}, reason, records);
        });
    });
}

// Returns normally only with an open session. Failures are recorded in errors_ first, since the
// text passed to cancel() may be taken from there.
void CCertIssueManagement::logInForRevocation(TokenSession& token, bool isHold) {
    if (const int code = token.load()) {
        errors_.SetErrorInfo(step_, storage::kDriverNotLoaded, toolkitCause(code));
        cancel({}, failureCode_);
    }
    // Revoking adds nothing to the token, so a full one must not stop it; the renewal asks for
    // room instead.
    const int code = PKCS11OpenSession(token, /*needsRoom=*/false);
    if (code == storage::kWrongTokenPin) {
        errors_.SetErrorInfo(step_, code, toolkitCause(code));
        // For a revocation a wrong PIN gives kMgmtReported, the code for failures that the user
        // already knows of; a hold gives its ordinary failure code.
        cancel({}, isHold ? kMgmtHoldFailed : kMgmtReported);
    }
    if (code != storage::kSuccess) {
        errors_.SetErrorInfo(step_, storage::kSessionNotOpened, toolkitCause(code));
        cancel(isHold ? "" : errors_.text(), failureCode_);
    }
}

}  // namespace keystead
