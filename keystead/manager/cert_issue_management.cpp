#include "keystead/manager/cert_issue_management.h"

#include "keystead/cltk/cmp.h"
#include "keystead/cltk/cmp/records.h"
#include "keystead/cltk/config_file.h"
#include "keystead/manager/success_log.h"
#include "keystead/storage/root_cert_process.h"
#include "keystead/support/setup.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/outside_wait.h"
#include "platform/page_site.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace keystead {
namespace {

constexpr size_t kLongestFolderName = 258;
constexpr int kSha256ModeBase = 10;
constexpr int kErrorTextSize = 2048;

/// A link in the data folder may lead anywhere, so the folder must resolve inside it.
bool resolvesInside(const std::string& base, const std::string& folder) {
    std::error_code error;
    const platform::Path resolvedBase = weakly_canonical(platform::nativePath(base), error);
    const platform::Path resolved =
        error ? platform::Path() : weakly_canonical(platform::nativePath(folder), error);
    const platform::Path within = resolved.lexically_relative(resolvedBase);
    return !error && !resolved.empty() && !within.empty() && *within.begin() != "..";
}

}  // namespace

void ParseCertPolicy(std::string_view table) {
    const LoggedStep logged("ParseCertPolicy");
    LibrarySetup& library = librarySetup();
    library.policyOids.RemoveAll();
    library.policyNames.RemoveAll();
    for (size_t start = 0, bar = 0; (bar = table.find('|', start)) != std::string_view::npos;
         start = bar + 1) {
        const std::string_view entry = table.substr(start, bar - start);
        const size_t colon = entry.find(':');
        const bool hasOid = colon != std::string_view::npos;
        std::string oid(hasOid ? entry.substr(0, colon) : "");
        std::ranges::replace(oid, '.', ' ');
        library.policyOids.Add(oid);
        library.policyNames.Add(hasOid ? entry.substr(colon + 1) : entry);
        if (bar == 0) {
            break;
        }
    }
}

int CCertIssueManagement::InitIssueManagement(const ManagerSetup& setup) {
    if (setup.folderName.size() > kLongestFolderName ||
        platform::hasParentComponent(setup.folderName)) {
        return kMgmtInitFailed;
    }
    const std::string base = GetBaseFolder(BaseFolder::Data);
    const std::string folder = base + "\\" + setup.folderName + "\\";
    if (!resolvesInside(base, folder)) {
        return kMgmtInitFailed;
    }
    activeSetup_.reset();
    setup_ = setup;
    programFolder_ = folder;
    librarySetup().programFolder = programFolder_;
    WriteClientLog(programFolder_);
    const bool sha256 = setup.mode > kSha256ModeBase;
    hashAlgorithm_ = sha256 ? cltk::kSha256 : cltk::kSha1;
    WriteClientLog("CreateMainWindow Start");
    WriteClientLog("CreateMainWindow End");

    const auto waiting =
        userInterface().showWait("Quillmark 인증서 발급관리 모듈 초기화 작업중입니다."_ko);
    ParseCertPolicy(setup.policies);
    if (!setup.policies.empty()) {
        // The site first: until the table has followed, no other site's page takes it.
        const auto registry = platform::Registry::forUser();
        registry.setText(kOwnPoliciesKey, kOwnPoliciesSiteName, platform::pageSite());
        registry.setText(kOwnPoliciesKey, kOwnPoliciesName, setup.policies);
    }
    context_.release();
    if (context_.init(programFolder_) != cltk::kOk) {
        return kMgmtInitFailed;
    }
    const platform::Path configuration = platform::configurationFile(
        platform::nativePath(programFolder_ + std::string(cltk::kConfigFileName)));
    context_.setConfigFile(platform::pathText(configuration));
    session_ = std::make_unique<CToolkitSession>();
    session_->SetHashAlg(hashAlgorithm_);
    storage_ = std::make_unique<CStorageWrapper>(programFolder_);
    storage_->SetHashAlg(hashAlgorithm_);

    installAuthorityCertificates(sha256 ? setup.mode - kSha256ModeBase : setup.mode);
    activeSetup_ = setup;
    ownSetup_ = setup;
    return kMgmtOk;
}

void CCertIssueManagement::installAuthorityCertificates(int rootCount) const {
    WriteClientLog("=== RootCert Start ===");
    CRootCertProcess roots(programFolder_, rootCount);
    roots.SetHashAlg(hashAlgorithm_);
    if (std::string text; roots.CheckRootCert(text) != 0) {
        WriteClientLogTo(programFolder_, text);
    }
    WriteClientLog("=== CaCert Start ===");
    if (std::string text; roots.InstallMyCaCert(CRootCertProcess::kCaFolder, text) != 0) {
        WriteClientLogTo(programFolder_, text);
    }
    WriteClientLog("=== CaCert End ===");
}

void CCertIssueManagement::CheckInit() {
    if (!storage_) {
        errors_.SetErrorInfo("CheckInit", kMgmtInitFailed,
                             causeOf(cltk::kErrNoHomeFolder, resultText(kMgmtInitFailed)));
        userInterface().warn("주의"_ko, errors_.record().detailMessage.str());
        throw Stop{kMgmtInitFailed};
    }
}

int CCertIssueManagement::run(const char* step, int failureCode, ByteString& message,
                              const std::function<int()>& body, LoggedStep::End end) {
    step_ = step;
    failureCode_ = failureCode;
    errors_.clear();
    int result = failureCode;
    try {
        const LoggedStep logged(step, end);
        result = body();
    } catch (const Stop& stop) {
        result = stop.result;
        message = errors_.text();
    } catch (const std::exception& error) {
        errors_.SetErrorInfo(step, failureCode, causeOf(failureCode, error.what()));
        message = errors_.text();
    }
    cert_ = {};
    codes_ = {};
    tokenService_.reset();
    if (storage_) {
        storage_->SetCertNKeys({}, {}, {}, {});
    }
    return result;
}

void CCertIssueManagement::fail(const ErrorInfo& cause, std::optional<int> result) {
    failAs(failureCode_, cause, result.value_or(failureCode_));
}

void CCertIssueManagement::failAs(int code, const ErrorInfo& cause, int result) {
    errors_.SetErrorInfo(step_, code, cause);
    throw Stop{result};
}

void CCertIssueManagement::failReported(int code) {
    errors_.SetErrorInfo(step_, code, causeOf(code));
    cancel({}, kMgmtReported);
}

void CCertIssueManagement::cancel(std::string text, int result) {
    errors_.setText(std::move(text));
    throw Stop{result};
}

void CCertIssueManagement::showFailure(const std::string& title) const {
    if (!errors_.text().empty()) {
        userInterface().warn(title, errors_.text());
    }
}

ErrorInfo CCertIssueManagement::toolkitCause(int code) const {
    const std::string text = context_.errorText(kErrorTextSize);
    return parsedCauseOf(code, text.empty() ? resultText(code) : text);
}

void CCertIssueManagement::setProtocol(int protocol) const {
    context_.run(cltk::operation::kCmpSetProtocol,
                 [&](CLTK_API_CTX& toolkit) { cltk::setCmpProtocol(toolkit, protocol); });
}

cltk::CmpAuthority CCertIssueManagement::authority(const char* host, int port) const {
    return {host ? host : "", port,
            cltk::identityInput(kIdentificationNumber, setup_.caEncryptionCertificate.c_str())};
}

void CCertIssueManagement::sendToAuthority(const ProgressTexts& overTcp,
                                           const ProgressTexts& overHttp,
                                           const std::function<int(const char*, int)>& request) {
    const auto progress = dialogs().showProgress(overTcp.first, overTcp.second);
    // While it talks with the authority, others may use the manager and the dialogs, and another
    // manager serves them. Its turns stay lent from the first message to the last, since the steps
    // in between need only this manager: an authority that voids a certificate left unconfirmed
    // gets the confirmation as soon as the certificate has come, however long another command
    // keeps the turns meanwhile. They come back before the certificate is stored.
    std::optional<platform::HandOverWhileWaiting> handOver;
    if (!holdsMedium()) {
        handOver.emplace(platform::HandOverWhileWaiting::Back::WhenItEnds);
    }
    setProtocol(CLTK_CMP_TCP);
    int result = request(setup_.tcp.host.c_str(), setup_.tcp.port);
    if (result == cltk::kErrCaConnect || result == cltk::kErrCaTimeOut) {
        progress->SetMessages(overHttp.first, overHttp.second);
        setProtocol(CLTK_CMP_HTTP);
        result = request(setup_.http.host.c_str(), setup_.http.port);
    }
    handOver.reset();
    if (result != cltk::kOk) {
        fail(toolkitCause(result));
    }
}

// Keys made or held in memory hold nothing of a medium while they wait, also those of a card: its
// library is loaded only around each read and write, and each of its calls connects to the card
// anew, verifies the PIN and leaves the card reset. A token's session is the process's: its log-in
// holds for every session of the process, so that another command would find it logged in.
bool CCertIssueManagement::holdsMedium() const {
    const CLTK_API_CTX* toolkit = context_;
    return cert_.medium == kMediaToken ||
           (toolkit != nullptr && (toolkit->hMediaLib || toolkit->pCryptoki));
}

const std::string& CCertIssueManagement::locationOf(const ChosenCert& cert) {
    return isDisk(cert.medium) ? cert.folder : cert.subjectDn;
}

void CCertIssueManagement::logSuccess(std::string_view extra) const {
    FuncProcessSuccessLog(step_, locationOf(cert_), cert_.medium, kNoMedium, extra);
}

}  // namespace keystead
