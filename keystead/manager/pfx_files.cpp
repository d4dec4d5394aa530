/*
 * Moves certificates with their keys between the storage media, PFX files and the Windows
 * certificate store. Export and the store copy begin with CertSelect(), which fills cert_, while
 * import needs no chosen certificate and begins with CheckInit(). FindPfxPath() asks for the file
 * in both directions, and MakePFX() builds the PFX in memory for the store copy. Errors and
 * cancelled dialogs end the work inside run() before logSuccess() is reached.
 */
#include "keystead/cltk/media/store.h"
#include "keystead/cltk/pfx.h"
#include "keystead/manager/cert_issue_management.h"
#include "keystead/manager/replacement.h"
#include "platform/code_page.h"
#include "platform/paths.h"

namespace keystead {

std::string CCertIssueManagement::FindPfxPath(FileRequest::Kind kind) {
    const LoggedStep logged("FindPfxPath");
    const bool opens = kind == FileRequest::Kind::Open;
    std::string name = "Quillmark";
    // The certificate is read only when saving, because an import has none chosen yet. If reading
    // it fails, the name set above stays as the suggestion.
    if (CStorageWrapper::CertInfo info;
        !opens && storage_->GetCertBaseInfo(cert_.signCert, info) == 0) {
        CStorageWrapper::GetO(info.issuerDn, name);
    }
    const auto path = dialogs().chooseFile(
        {.kind = kind,
         .title = opens ? "가져오기"_ko : "내보내기"_ko,
         .fileName = platform::fileNameForDn(name) + ".pfx",
         .filter = opens ? "PFX Files (*.pfx, *.p12)|*.pfx; *.p12|"
                         : "Cert Files (*.pfx, *.p12)|*.pfx; *.p12|All Files (*.*)|*.*||"});
    if (!path) {
        cancel(opens ? "가져올 pfx 파일 선택을 취소하였습니다."_ko
                     : "내보낼 pfx 파일 저장을 취소하였습니다."_ko);
    }
    return *path;
}

int CCertIssueManagement::CertExport(ByteString& message) {
    return run("CertExport", kMgmtExportFailed, message, [&] {
        CertSelect(SelectMode::Password, presetCaMaskOr(kOwnCa));
        const std::string path = FindPfxPath(FileRequest::Kind::Save);
        int code = 0;
        // A card has no folder to export from, so the pairs held in memory are handed over first
        // and ExportToPFX() works from those.
        if (cert_.medium == kMediaSmartCard) {
            storage_->SetCertNKeys(cert_.signCert, cert_.signKey, cert_.kmCert, cert_.kmKey);
            code = storage_->ExportToPFX(path, cert_.password);
        } else {
            code = storage_->ExportFolderToPFX(cert_.folder, path, cert_.password);
        }
        if (code != 0) {
            fail(storage_->GetErrorInfo(), code);
        }
        logSuccess(path);
        return kMgmtOk;
    });
}

int CCertIssueManagement::CertImport(ByteString& message) {
    return run("CertImport", kMgmtImportFailed, message, [&] {
        CheckInit();
        const std::string path = FindPfxPath(FileRequest::Kind::Open);
        const auto password = dialogs().askCertPassword();
        // The order matters: confirmImport() reads the password, so it runs only when one was
        // entered. Refusing either dialog cancels before anything is imported.
        if (!password || !confirmImport(path, password->view())) {
            cancel();
        }
        // ImportPFX() is not told a medium, so the target has to be set before the call.
        storage_->setTarget(kMediaHardDisk);
        if (const int code = storage_->ImportPFX(path, password->view())) {
            fail(storage_->GetErrorInfo(), code);
        }
        logSuccess(path);
        return kMgmtOk;
    });
}

ByteString CCertIssueManagement::MakePFX() {
    const LoggedStep logged("MakePFX");
    // Kept in a local because the export below takes views of both buffers, which must outlive the
    // call.
    const CStorageWrapper::PairSets sets = chosenPairSets();
    ByteString pfx;
    if (const int code =
            context_.run(cltk::operation::kPfxExportMultiPair, [&](CLTK_API_CTX& toolkit) {
                pfx = cltk::exportPfx(toolkit, 0, cert_.password.c_str(), sets.certificates.view(),
                                      sets.keys.view());
            })) {
        // Recorded here and thrown as Stop instead of through fail(), so that the error carries
        // the code for an unbuilt PFX and not the one given to run().
        errors_.SetErrorInfo("MakePFX", kMgmtPfxNotBuilt, toolkitCause(code));
        throw Stop{code};
    }
    return pfx;
}

int CCertIssueManagement::SaveCertToWindows(ByteString& message) {
    return run("SaveCertToWindows", kMgmtStoreCopyFailed, message, [&] {
        CertSelect(SelectMode::Password, presetCaMaskOr(kOwnCa));
        const ByteString pfx = MakePFX();
        if (const int code =
                context_.run(cltk::operation::kMediaWinsWriteCertAndPriKey, [&](CLTK_API_CTX&) {
                    // The PFX was built under this same password, so cert_.password must not
                    // change between MakePFX() and this call.
                    cltk::writeStoreCertAndKey(0, cert_.password.c_str(), pfx.view());
                })) {
            fail(toolkitCause(code), code);
        }
        logSuccess();
        return kMgmtOk;
    });
}

}  // namespace keystead
