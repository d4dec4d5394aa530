// Verifying a user's certificate against the installed roots, and finding its root.
#include "keystead/cltk/cert.h"
#include "keystead/cltk/lookups.h"
#include "keystead/cltk/validation.h"
#include "keystead/storage/root_cert_process.h"
#include "keystead/support/client_log.h"
#include "keystead/support/text_helpers.h"
#include "platform/code_page.h"

namespace keystead {
namespace {

using namespace storage;
using cltk::kOk;

// The helpers below log under this name as well, so a failure in addInstalledRoots or
// addTrustedRoot shows up in the log as one of VerifyUserCert.
constexpr const char* kVerifyPlace = "CRootCertProcess::VerifyUserCert()";
constexpr int kKeyIdSize = 50;
constexpr int kDnSize = 512;
constexpr int kAuthorityKeyIdSize = 1024;

// Looks at the first "o=" only and compares with case. In "cn=Root,o=KISA,c=KR" the key is found
// at 8, so the comparison starts at 10 and succeeds; a subject without "o=" gives false.
bool isNationalRoot(std::string_view subject) {
    constexpr std::string_view kKey = "o=";
    const size_t start = subject.find(kKey);
    return start != std::string_view::npos &&
           subject.substr(start + kKey.size()).starts_with("KISA");
}

// The text begins with "KeyID=".
bool namesKey(std::string_view authorityKeyIdText, std::string_view keyId) {
    constexpr int kLabelSize = 6;
    // The key identifier has to start right behind the label, at offset 6. A match further on does
    // not count, while whatever follows the identifier in the text is ignored.
    return FindFrom(authorityKeyIdText, keyId, kLabelSize) == kLabelSize;
}

}  // namespace

void CRootCertProcess::recordFailure(int code, const char* place, int toolkitResult) {
    SetErrorInfo(code, textOf(code), toolkitResult);
    WriteErrorLog(programFolder_, place, error_);
}

// What is no certificate is passed over.
int CRootCertProcess::addTrustedRoot(ByteView root) {
    // Empty bytes never reach the toolkit. They occur when addInstalledRoots passes over a file
    // that gave kErrCertificateRead and `root` stayed empty.
    const int result = root.empty() ? kOk : context_.addTrustedRoot(root);
    if (result == kOk || result == cltk::kErrBadCertificate) {
        return kOk;
    }
    recordFailure(kVerificationFailed, kVerifyPlace, result);
    return result;
}

int CRootCertProcess::addInstalledRoots(const CStrArray& rootFiles) {
    for (const std::string& path : rootFiles) {
        ByteString root;
        const int read = context_.readCertificate(path, root);
        // Only kErrCertificateRead is tolerated, so one unreadable file does not keep the other
        // roots from being added. Any other read failure is recorded and ends the verification.
        if (read != kOk && read != cltk::kErrCertificateRead) {
            recordFailure(kVerificationFailed, kVerifyPlace, read);
            return read;
        }
        if (const int result = addTrustedRoot(root)) {
            return result;
        }
    }
    return kOk;
}

int CRootCertProcess::addConfirmedRoot(ByteView certificate, std::string& text) {
    ByteString root;
    int result = explained(context_.rootCertificate(certificate, root),
                           "CRootCertProcess::VerifyUserCert(). (ErrorCode = %d)", text);
    // The bytes shown to the user and the bytes added to the context are the same `root`. Unless
    // InstallRootFile returns 0 nothing is added, and a refusal reaches the caller of
    // VerifyUserCert as kDeclined.
    if (result == kOk) {
        result = InstallRootFile(root, true);
    }
    return result != kOk ? result : addTrustedRoot(root);
}

int CRootCertProcess::verificationFailure(int result, std::string& text) {
    // This has to come first, because the fallback text below is taken from the error_ it fills.
    // The record holds kVerificationFailed with the toolkit's code as detail, even where a more
    // specific status is returned: for kErrCertificateRevoked the record says 9013 and the caller
    // gets 9028.
    recordFailure(kVerificationFailed, kVerifyPlace, result);
    const int status = statusCodeOf(result);
    text = status != kSuccess ? textOf(status) : error_.detailMessage.str();
    return status != kSuccess ? status : result;
}

// Passes no certificate of its own, so it depends on the context's state and is called only after
// verify() has returned kOk. rootHash_ has a meaning only when this returns 0.
int CRootCertProcess::keepAnchoringRoot(std::string& text) {
    if (const int result =
            explained(context_.rootCertificate({}, rootCertificate_),
                      "신뢰하는 인증서 정보를 얻는데 실패했습니다. (ErrorCode = %d)"_ko, text)) {
        return result;
    }
    ByteString digest;
    const int result = hashOf(rootCertificate_, digest);
    rootHash_ = platform::toHex(digest);
    return result;
}

int CRootCertProcess::VerifyUserCert(ByteView certificate, int option, std::string& text) {
    CStrArray rootFiles;
    // FindRootCertFiles fills rootFiles before either branch runs. With no root file at all, the
    // root is fetched for this certificate and the user is asked straight away.
    if (const int result = FindRootCertFiles(rootFiles) > 0 ? addInstalledRoots(rootFiles)
                                                            : addConfirmedRoot(certificate, text)) {
        return result;
    }
    if (const int result =
            context_.setValidationScope(CLTK_SCOPE_WHOLE_PATH, CLTK_CHECK_ARL | CLTK_CHECK_CRL)) {
        return verificationFailure(result, text);
    }
    const auto verify = [&] { return context_.verify(certificate, option); };
    int result = verify();
    // Both results concern the roots and not the certificate itself, so a root is fetched,
    // confirmed and added before one more attempt. There is no third: the second result is final.
    // If the root is declined or cannot be fetched, that result is returned without verifying
    // again.
    if (result == cltk::kErrBadTrustedRoots || result == cltk::kErrRootNotTrusted) {
        if (const int added = addConfirmedRoot(certificate, text)) {
            return added;
        }
        result = verify();
    }
    return result == kOk ? keepAnchoringRoot(text) : verificationFailure(result, text);
}

bool CRootCertProcess::takeInstalledRoot(ByteView certificate, const CStrArray& rootFiles,
                                         RootRecord& record) {
    for (int i = 0; i < rootFiles.size(); ++i) {
        ByteString root;
        if (context_.readCertificate(rootFiles[i], root) != kOk) {
            continue;
        }
        const int result = CheckRootForUserCert(certificate, root);
        // kCaCertNotFound follows from the certificate's issuer and not from the root being tried,
        // so it says nothing against this root. With three readable files and an unknown CA, the
        // results are 9024 for indexes 0, 1 and 2, and the file at index 2 is taken.
        if (result == kOk || (result == kCaCertNotFound && i == rootFiles.size() - 1)) {
            record.certificate = root;
            return true;
        }
    }
    return false;
}

int CRootCertProcess::LoadRootCertificates(ByteView certificate, RootRecord& record,
                                           std::string& text) {
    CStrArray rootFiles;
    FindRootCertFiles(rootFiles);
    if (takeInstalledRoot(certificate, rootFiles, record)) {
        GetRootCertHash(record, text);
        return kOk;
    }
    if (const int result =
            explained(context_.rootCertificate(certificate, record.certificate),
                      "LoadRootCertificates()_CLTK_UTIL_GetRootCert(). (ErrorCode = %d)", text)) {
        // The toolkit's own code is returned only when no root file exists. Otherwise the failure
        // is recorded and returned as kRootNotDownloaded, with the toolkit's code kept as detail.
        if (rootFiles.size() == 0) {
            return result;
        }
        recordFailure(kRootNotDownloaded, "CRootCertProcess::LoadRootCertificates()", result);
        return kRootNotDownloaded;
    }
    // Every nonzero result empties the record, not just a refusal, and 0 is still returned.
    // Callers must therefore check whether record.certificate is empty.
    if (ConfirmRootInstall(record, text) != kOk) {
        record = {};
    }
    return kOk;
}

int CRootCertProcess::ConfirmRootInstall(RootRecord& record, std::string& text) {
    // The hash must be in the record before the installation is tried; if it cannot be computed,
    // the user is not asked.
    if (const int result = GetRootCertHash(record, text)) {
        return result;
    }
    const int result = InstallRootFile(record.certificate, true);
    return result == kDeclined ? -1 : result;
}

int CRootCertProcess::GetRootCertHash(RootRecord& record, std::string& text) {
    std::string notBefore;
    std::string notAfter;
    context_.loadCertificate(record.certificate);
    // The dates are not kept. Reading them serves as a condition: the hash is computed only for a
    // certificate whose validity can be read. readValidity takes no certificate, which is why the
    // load comes before it.
    const int result = explained(context_.readValidity(notBefore, notAfter),
                                 "CLTK_CERT_GetValidity()Error. (ErrorCode = %d)", text);
    return result != kOk ? result : hashOf(record.certificate, record.hash);
}

int CRootCertProcess::CheckRootForUserCert(ByteView certificate, ByteView root) {
    int result = kOk;
    // After the first failure the remaining calls read nothing and return an empty string. That
    // lets several fields be read in a row with a single check of `result` behind them.
    const auto field = [&](ByteView of, const CertField& read, int size) {
        std::string value;
        if (result == kOk) {
            result = readField(of, read, size, value);
        }
        return value;
    };
    namespace fields = cert_fields;
    // The value is dropped, but a failed read sets `result` and so ends the check before a CA is
    // looked up.
    field(certificate, fields::kAuthorityKeyId, kAuthorityKeyIdSize);
    const std::string issuer = field(certificate, fields::kIssuerName, kDnSize);
    ByteString ca;
    if (std::string ignored; result == kOk) {
        result = GetCACertByDN(kCaFolder, issuer, ca, ignored);
    }
    if (result != kOk || ca.empty()) {
        return result;
    }
    field(ca, fields::kSubjectKeyId, kKeyIdSize);
    const std::string caIssuerKey = field(ca, fields::kAuthorityKeyId, kAuthorityKeyIdSize);
    const std::string rootKey = field(root, fields::kSubjectKeyId, kKeyIdSize);
    const std::string rootName = field(root, fields::kSubjectName, kDnSize);
    if (result != kOk) {
        return result;
    }
    // The root is tied to the certificate through the CA between them: the CA's authority key
    // identifier must name the root's subject key identifier, and the root's subject must pass
    // isNationalRoot.
    return isNationalRoot(rootName) && namesKey(caIssuerKey, rootKey) ? kSuccess
                                                                      : kNotTheNationalRoot;
}

int CRootCertProcess::GetCACertByDN(std::string_view caFolder, const std::string& issuerDn,
                                    ByteString& certificate, std::string& text) {
    auto files = caFiles(caFolder);
    // A download is tried only when the folder has no files. Files that do not match lead to
    // kCaCertNotFound without one. The folder is listed again afterwards because the first list
    // was made before the download.
    if (files.empty()) {
        DownloadCACerts(caFolder, text);
        files = caFiles(caFolder);
    }
    for (const std::string& path : files) {
        ByteString candidate;
        std::string subject;
        // Files that cannot be read are skipped, and the first subject equal to issuerDn character
        // by character wins.
        if (readCertificate(path, candidate, subject) == kOk && subject == issuerDn) {
            certificate = candidate;
            return kSuccess;
        }
    }
    // kSuccess here leaves `certificate` untouched, so a caller has to test it for being empty, as
    // CheckRootForUserCert does.
    return files.empty() ? kSuccess : kCaCertNotFound;
}

}  // namespace keystead
