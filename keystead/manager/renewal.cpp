/*
 * Renews the chosen certificate with new keys, by a route that depends on where it lies. On a
 * token the toolkit works through a session and key IDs, and the renewed signing certificate is
 * read back; otherwise the old pairs are loaded into a CmpRecords, which the authority's reply
 * then replaces. Both routes put the new certificate into cert_, from which the later steps derive
 * the folder, the saving and the report.
 */
#include "keystead/cltk/api_call.h"
#include "keystead/cltk/cmp.h"
#include "keystead/cltk/pkcs11.h"
#include "keystead/cltk/pkcs11_cmp.h"
#include "keystead/manager/cert_issue_management.h"
#include "keystead/manager/password_rule.h"
#include "keystead/manager/success_log.h"
#include "keystead/support/user_interface.h"

namespace keystead {
namespace {

constexpr int kWithNewKeys = 1;

// The default answer is no because pairs on a token cannot be copied to other media afterwards, so
// copies elsewhere have to be renewed first.
bool confirmRenewalOnToken() {
    return userInterface().askDefaultNo(
        "확인"_ko,
        "보안토큰에 저장된 인증서의 갱신을 선택하셨습니다.\r\n\r\n"
        "보안토큰에 저장된 인증서는 하드디스크, USB 등 다른 저장매체로 복사(이동) 하실 수 "
        "없으므로\r\n\r\n"
        "** 다른 저장매체에 저장된 인증서를 먼저 갱신한 다음에 복사하여 이용하시기 바랍니다. ** "
        "(지문보안토큰 필수)\r\n\r\n"
        "그래도 보안토큰에서 인증서 갱신을 진행하시겠습니까?"_ko);
}

}  // namespace

int CCertIssueManagement::CertUpdate(const WebPage& payPage, IssuedCert& issued,
                                     ByteString& message) {
    return run("CertUpdate", kMgmtRenewalFailed, message, [&] {
        CertSelect(SelectMode::LifeCycle, kOwnCa, DriveList::Writable);
        const bool onToken = cert_.medium == kMediaToken;
        if (onToken && !confirmRenewalOnToken()) {
            cancel();
        }
        // Gives the caller the old subject even when a later step fails; report() overwrites it
        // with the subject in cert_ after the renewal.
        issued.subjectDn = cert_.subjectDn;
        CmpRecords records;
        if (!onToken) {
            if (const int code = LoadCertsNKeysFromDisk(records)) {
                throw Stop{code};
            }
            // Has to follow the load, which needs the password under which the old pairs lie,
            // while this step may ask for another.
            requireGoodPassword();
        }
        // Settled before the request goes out, so a failed fee check leaves the certificate and
        // the stored pairs as they were.
        if (const int code = CheckPay(payPage, cert_.subjectDn, cert_.serial)) {
            fail(causeOf(code), code);
        }

        std::optional<std::string> kept;
        if (onToken) {
            CertUpdatePKCS11();
        } else {
            kept = CertUpatewithoutPKCS11(records);
        }
        // The token already holds its renewed pairs, so only the path is left to work out.
        // Elsewhere a save that fell back to the hard disk counts as stored too.
        const bool stored = (onToken ? MakeCertPath() : SaveCertNKey(records).result) == kMgmtOk;
        // The backup is tried only after a failed save. Its success lets the provisional copy go
        // but leaves stored false, so the command still fails below; when both fail, the copy
        // stays.
        if (stored || (!onToken && SaveCertBackup(records) == storage::kSuccess)) {
            dropKept(kept);
        }
        // Comes before the failure check, since the certificate is renewed by then and the caller
        // needs its details even when saving failed.
        report(issued);
        if (!stored) {
            fail(errors_.record());
        }
        return kMgmtOk;
    });
}

// Fills records even when the reading fails, and returns the code instead of throwing, so that the
// renewal can stop on it while the revocation goes on.
int CCertIssueManagement::LoadCertsNKeysFromDisk(CmpRecords& records) {
    const LoggedStep logged("LoadCertsNKeysFromDisk");
    CStorageWrapper::PairSets sets;
    int result = storage::kSuccess;
    if (cert_.medium == kMediaSmartCard) {
        sets = chosenPairSets();
    } else {
        result = storage_->LoadCertsNKeysFromFolder(cert_.folder, cert_.password, sets);
    }
    if (result != storage::kSuccess) {
        errors_.SetErrorInfo("LoadCertsNKeysFromDisk", storage::kCertNotRead,
                             storage_->GetErrorInfo());
    }
    records.types = sets.prefixes;
    records.certificates = sets.certificates;
    records.keys = sets.keys;
    return result;
}

void CCertIssueManagement::requireGoodPassword() {
    std::string fault;
    if (CheckPasswordRule(cert_.password.text(), fault)) {
        return;
    }
    if (!preset_.useDialogs) {
        cancel(fault);
    }
    userInterface().warn("주의"_ko,
                         "          < 공인인증서 암호 변경 안내 >\r\n\r\n"
                         "안전한 이용을 위하여 암호를 변경하여 주십시오.     \r\n\r\n"
                         "(국내 공인인인증기관  `14년 10월부터 공동 시행)     "_ko);
    InputPWD();
}

void CCertIssueManagement::CertUpdatePKCS11() {
    const LoggedStep logged("CertUpdatePKCS11", LoggedStep::End::Always);
    TokenSession token(context_, cert_.mediumName);
    if (const int code = token.load()) {
        failAs(storage::kDriverNotLoaded, toolkitCause(code), kMgmtRenewalFailed);
    }
    // Room is asked for before the request, so that a full token ends the command while the old
    // certificate is still untouched.
    if (const int code = PKCS11OpenSession(token, /*needsRoom=*/true)) {
        if (code == storage::kTokenFull) {
            failReported(code);
        }
        failAs(code == storage::kTokenLoginFailed ? code : storage::kSessionNotOpened,
               toolkitCause(code), kMgmtRenewalFailed);
    }

    // For a token the key fields of cert_ carry key IDs. The update returns the IDs that hold
    // afterwards, and the read below has to use those.
    cltk::TokenKeyIds keyIds{cert_.signKey, cert_.kmKey};
    const std::string& duration = "( 보안토큰 인증서 갱신은  1분 이상 소요될 수 있습니다. )"_ko;
    sendToAuthority(
        {"인증서 갱신 요청을 하고 있습니다."_ko, duration},
        {"인증서 갱신 요청을 하고 있습니다.(HTTP)"_ko, duration}, [&](const char* host, int port) {
            return context_.run(cltk::operation::kPkcs11CmpCertUpdate, [&](CLTK_API_CTX& toolkit) {
                keyIds = cltk::updateCertificatesOnToken(toolkit, authority(host, port),
                                                         kWithNewKeys, keyIds);
            });
        });

    ByteString renewed;
    if (const int code = context_.run(cltk::operation::kPkcs11ReadCert, [&](CLTK_API_CTX& toolkit) {
            renewed = cltk::readTokenCert(toolkit, keyIds.signKeyId.view());
        })) {
        fail(toolkitCause(code));
    }
    cert_.signCert = std::move(renewed);
    FuncProcessSuccessLog(step_, cert_.subjectDn, kMediaToken, kMediaToken);
    closeSession(token);
}

std::optional<std::string> CCertIssueManagement::CertUpatewithoutPKCS11(CmpRecords& records) {
    const LoggedStep logged("CertUpatewithoutPKCS11");
    std::optional<std::string> kept;
    sendToAuthority(
        {"인증서 갱신 요청을 하고 있습니다."_ko,
         "( 인증서 갱신에 1분 정도 소요될 수 있습니다. )"_ko},
        {"인증서 갱신 요청을 하고 있습니다.(HTTP)"_ko}, [&](const char* host, int port) {
            const int code =
                context_.run(cltk::operation::kCmpCertUpdate2, [&](CLTK_API_CTX& toolkit) {
                    records = cltk::updateCertificates(toolkit, authority(host, port), kWithNewKeys,
                                                       records);
                });
            if (code == cltk::kOk) {
                // Copied as soon as the reply is in: the new keys exist only in records so far,
                // and takeReply() or the saving may still fail.
                kept = keepUntilStored(records);
            }
            return code;
        });
    takeReply(records);
    logSuccess();
    return kept;
}

}  // namespace keystead
