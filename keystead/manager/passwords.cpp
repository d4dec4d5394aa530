/*
 * Checks and changes the password of a chosen certificate's private keys, and checks a certificate
 * against an identity number. Each entry point hands its work to run() with a step name and an
 * error code, and CertSelect() comes first because the later steps take folder, medium, password
 * and keys from cert_. Failures leave through fail(), failAs() or a thrown Stop, so code after a
 * check can count on its success. A password change covers up to two keys and turns the first back
 * when the second fails.
 */
#include "keystead/cltk/util.h"
#include "keystead/manager/cert_issue_management.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace keystead {
namespace {

// Folder and file name are joined as they stand, so on a disk the folder must already end in a
// separator.
std::string keyPathOf(const ChosenCert& cert, int kind) {
    return cert.folder + (kind == cltk::kSigningPair ? "signPri.key" : "kmPri.key");
}

}  // namespace

int CCertIssueManagement::CheckPWD(ByteString& message) {
    return run("CheckPWD", kMgmtPasswordCheckFailed, message, [&] {
        const int result = CertSelect(SelectMode::Password, kAllCas);
        logSuccess();
        return result;
    });
}

int CCertIssueManagement::ChangePWD(ByteString& message) {
    const auto change = [&] {
        CertSelect(SelectMode::Password, presetCaMaskOr(kOwnCa), DriveList::Writable);
        // Copied before InputPWD(), since from then on cert_.password is taken as the new
        // password.
        const ByteString oldPassword = cert_.password;
        InputPWD();
        const auto waiting = userInterface().showWait("인증서의 비밀번호를 변경중입니다."_ko);

        const bool hasKmFile =
            isDisk(cert_.medium) &&
            platform::isFile(platform::nativePath(keyPathOf(cert_, cltk::kKeyManagementPair)));
        // The files' passwords are checked before any key is changed, so a mismatch on the second
        // key stops the work while the first is still untouched.
        checkKeyPassword(cltk::kSigningPair, oldPassword);
        if (hasKmFile) {
            checkKeyPassword(cltk::kKeyManagementPair, oldPassword);
        }

        // A disk folder without kmPri.key gives false and changes the signing key alone; a medium
        // that is no disk gives true without looking for a file.
        changeKeyPasswords(oldPassword, hasKmFile || !isDisk(cert_.medium));
        logSuccess();
        return kMgmtOk;
    };
    return run("ChangePWD", kMgmtPasswordChangeFailed, message, change, LoggedStep::End::Always);
}

void CCertIssueManagement::checkKeyPassword(int kind, const ByteString& password) {
    if (const int code =
            storage_->CheckPWD(keyPathOf(cert_, kind), password, cert_.pin, cert_.medium, kind)) {
        // The second key can have a password of its own, so a wrong one there gets its own error
        // code.
        const bool isKmPassword =
            kind == cltk::kKeyManagementPair && code == storage::kWrongPassword;
        failAs(isKmPassword ? kMgmtWrongKmPassword : kMgmtPasswordCheckFailed,
               storage_->GetErrorInfo(), code);
    }
}

void CCertIssueManagement::changeKeyPasswords(const ByteString& oldPassword, bool withKmKey) {
    const auto change = [&](int kind, const ByteString& from, const ByteString& to) {
        const int code =
            storage_->ChangePWD(keyPathOf(cert_, kind), from, to, cert_.pin, cert_.medium, kind);
        if (code != 0) {
            errors_.SetErrorInfo(step_, kMgmtPasswordChangeFailed, storage_->GetErrorInfo());
        }
        return code;
    };
    const int signing = change(cltk::kSigningPair, oldPassword, cert_.password);
    // The second key is tried only after the first succeeded; otherwise `code` is the first key's
    // failure.
    const int code = signing == 0 && withKmKey
                         ? change(cltk::kKeyManagementPair, oldPassword, cert_.password)
                         : signing;
    if (code == 0) {
        return;
    }
    // Both keys keep the old password. A card is written in place, so there the failure may have
    // left half a key, and the whole one is only in memory now.
    if (cert_.medium == kMediaSmartCard) {
        storage_->SetCertNKeys(cert_.signCert, cert_.signKey, cert_.kmCert, cert_.kmKey);
        storage_->WriteCardCertNKey(oldPassword, cert_.pin, /*certificatesOnly=*/false);
    } else if (signing == 0) {
        // Here the signing key already has the new password and the other key failed, so the
        // arguments are swapped to restore the old one.
        change(cltk::kSigningPair, cert_.password, oldPassword);
    }
    throw Stop{code};
}

int CCertIssueManagement::CheckVID(ByteString& message) {
    return run("CheckVID", kMgmtIdentityFailed, message, [&] {
        CertSelect(SelectMode::Sign, kAllCas);
        const auto number = dialogs().askIdentityNumber();
        if (!number) {
            cancel();
        }
        VerifyCertNCheckVID(number->c_str());
        return kMgmtOk;
    });
}

void CCertIssueManagement::VerifyCertNCheckVID(const char* identityNumber) {
    const LoggedStep logged("VerifyCertNCheckVID");
    // A token skips this step and uses the vidRandom already in cert_; elsewhere it is derived
    // from the signing key.
    if (cert_.medium != kMediaToken) {
        ByteString random;
        if (const int code = context_.run(
                cltk::operation::kVidGetRandomFromPriKey,
                [&](CLTK_API_CTX&) { random = cltk::identityRandomOf(cert_.signKey); })) {
            fail(toolkitCause(code));
        }
        cert_.vidRandom = std::move(random);
    }
    if (const int code = context_.run(cltk::operation::kVidVerify, [&](CLTK_API_CTX&) {
            cltk::requireIdentity(cert_.signCert, cert_.vidRandom, identityNumber);
        })) {
        fail(toolkitCause(code));
    }
}

}  // namespace keystead
