/*
 * Carries out a caller's certificate actions: showing, printing, deleting and signing. Each public
 * method passes run() its name, a failure code, an output and a lambda; CertSelect comes first in
 * the lambda, and the steps after it work on what the selection left in cert_. The medium in cert_
 * then decides whether the token service, the storage or the toolkit does the work.
 */
#include "keystead/cltk/cms.h"
#include "keystead/manager/cert_issue_management.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"

namespace keystead {

int CCertIssueManagement::GetCertDN(ByteString& result) {
    return run("GetCertDN", kMgmtChoiceFailed, result, [&] {
        CertSelect(SelectMode::SubjectDn, presetCaMaskOr(kAllCas));
        result = cert_.subjectDn;
        return kMgmtOk;
    });
}

int CCertIssueManagement::CertViewInfo(ByteString& message) {
    return run("CertViewInfo", kMgmtChoiceFailed, message,
               [&] { return CertSelect(SelectMode::View, kAllCas); });
}

int CCertIssueManagement::CertPrint(ByteString& result) {
    return run("CertPrint", kMgmtChoiceFailed, result, [&] {
        CertSelect(SelectMode::Print, presetCaMaskOr(kOwnCa));
        result = cert_.displayRecord;
        logSuccess();
        return kMgmtOk;
    });
}

int CCertIssueManagement::CertDelete(ByteString& message) {
    return run("CertDelete", kMgmtDeleteFailed, message, [&] {
        CertSelect(SelectMode::Delete, presetCaMaskOr(kAllCas), DriveList::Writable);
        // The deletion follows directly, so a refusal depends on cancel() not returning here.
        if (!userInterface().askDefaultNo("주의"_ko, "선택한 인증서를 삭제하시겠습니까?"_ko)) {
            cancel();
        }
        const int code = DeleteCert();
        if (code != 0) {
            message = errors_.text();
        }
        logSuccess();
        return code;
    });
}

// A token goes through its service if there is one and otherwise through the storage, as cards and
// disks do. Whatever code those give, the caller gets kMgmtOk or kMgmtDeleteFailed, and the
// details are in errors_.
int CCertIssueManagement::DeleteCert() {
    const LoggedStep logged("DeleteCert");
    const bool throughService = cert_.medium == kMediaToken && tokenService_;
    int code = 0;
    if (throughService) {
        code = tokenService_->DeleteCertPKCS11(cert_.signKey, cert_.kmKey);
    } else if (cert_.medium == kMediaToken) {
        code = storage_->DeleteTokenCert(cert_.pin, cert_.mediumName, cert_.signKey, cert_.kmKey,
                                         cert_.subjectDn);
    } else if (cert_.medium == kMediaSmartCard) {
        code = storage_->DeleteCardCert(cert_.password, cert_.pin, /*withoutPassword=*/false);
    } else {
        code = storage_->DeleteDiskCert(cert_.folder, cert_.password, /*quiet=*/false);
    }
    if (code == 0) {
        return kMgmtOk;
    }
    // A refused secret is recorded under another name and shows no warning here; other failures
    // warn the user.
    const bool secretRefused = code == CStorageWrapper::kPasswordRefused;
    errors_.SetErrorInfo(secretRefused ? "DeleteCert" : "CertDelete", kMgmtDeleteFailed,
                         throughService ? errorOf(*tokenService_) : storage_->GetErrorInfo());
    if (!secretRefused) {
        userInterface().warn("주의"_ko, "인증서 삭제를 할 수 없습니다."_ko);
    }
    return kMgmtDeleteFailed;
}

int CCertIssueManagement::MakeSign(int caMask, ByteView data, ByteString& description,
                                   ByteString& result) {
    const int code = run("MakeSign", kMgmtSignFailed, result, [&] {
        CertSelect(SelectMode::Sign, caMask);
        const ByteString signedData =
            cert_.medium == kMediaToken ? signOnToken(data) : signInSoftware(data);
        result = platform::toBase64(signedData);
        return kMgmtOk;
    });
    // Assigned after run() has returned, so a failed signing also sets the description, to
    // whatever record was kept last.
    description = lastDisplayRecord_;
    return code;
}

ByteString CCertIssueManagement::signOnToken(ByteView data) {
    ByteString signedData;
    if (tokenService_->SignData(cert_.signKey, data, &signedData) != cltk::kOk) {
        failAs(kMgmtTokenSignFailed, errorOf(*tokenService_), kMgmtSignFailed);
    }
    return signedData;
}

ByteString CCertIssueManagement::signInSoftware(ByteView data) {
    ByteString signedData;
    // A nonzero code from the toolkit enters the branch, so the signature is returned only after a
    // run that gave 0.
    if (const int code = context_.run(cltk::operation::kCmsSignData, [&](CLTK_API_CTX& toolkit) {
            signedData = cltk::signMessage(toolkit, cltk::kWithContentInfo, cert_.signCert.view(),
                                           cert_.signKey.view(), data);
        })) {
        fail(toolkitCause(code));
    }
    return signedData;
}

}  // namespace keystead
