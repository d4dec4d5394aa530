// The wrapper's records, libraries, certificate operations and passwords. Each medium has a file of
// its own.
#include "keystead/storage/storage_wrapper.h"

#include "keystead/cltk/cert.h"
#include "keystead/cltk/config_file.h"
#include "keystead/cltk/crypt.h"
#include "keystead/cltk/lookups.h"
#include "keystead/cltk/validation.h"
#include "keystead/storage/pair_files.h"
#include "keystead/support/client_log.h"
#include "keystead/support/text_helpers.h"

namespace keystead {

using namespace storage;

// context_ is built from the member, because the parameter has already been moved from. This needs
// programFolder_ to be declared before context_, as members are initialised in the order of their
// declaration.
CStorageWrapper::CStorageWrapper(std::string programFolder)
    : programFolder_(std::move(programFolder)), context_(programFolder_) {
    context_.setConfigFile(inFolder(programFolder_, cltk::kConfigFileName));
}

CStorageWrapper::~CStorageWrapper() = default;

void CStorageWrapper::setTarget(int medium, std::string driveRoot) {
    medium_ = medium;
    driveRoot_ = std::move(driveRoot);
}

int CStorageWrapper::SetError(int code, int detail) {
    error_ = context_.errorRecord(code, textOf(code), detail);
    return code;
}

// Takes the cause from the context and not from an argument, so it belongs directly after the
// failing call, before the context is used for anything else. Without a cause, the code's own text
// serves as detail.
int CStorageWrapper::SetDetailError(int code) {
    const std::string cause = context_.errorText();
    error_.setDetail(code);
    error_.message = textOf(code);
    error_.detailMessage = cause.empty() ? textOf(code) : cause;
    return code;
}

// Records like failingAs but hands back the toolkit's result, where failingAs returns the storage
// code. After kOk neither touches error_, so an older error stays in it.
int CStorageWrapper::noting(int result, int code) {
    failingAs(result, code);
    return result;
}

int CStorageWrapper::failingAs(int result, int code) {
    return result == cltk::kOk ? kSuccess : SetDetailError(code);
}

// Returns the result unchanged, so that it can wrap a call inside a condition. The recorded code
// is kVerificationFailed even when the wrapped call only read a file; `place` and the detail tell
// the cases apart.
int CStorageWrapper::logVerificationFailure(int result, const char* place) {
    if (result != cltk::kOk) {
        SetError(kVerificationFailed, result);
        WriteErrorLog(programFolder_, place, error_);
    }
    return result;
}

int CStorageWrapper::SetCertNKeys(ByteView signingCertificate, ByteView signingKey,
                                  ByteView kmCertificate, ByteView kmKey) {
    // Both are copied first: the arguments may be views of the loaded pairs.
    Pair signing{ByteString(signingCertificate), ByteString(signingKey)};
    // Without a key management certificate its key is dropped as well, and km_ becomes an empty
    // pair instead of keeping the previous one.
    Pair km = kmCertificate.empty() ? Pair() : Pair{ByteString(kmCertificate), ByteString(kmKey)};
    signing_ = std::move(signing);
    km_ = std::move(km);
    loadResult_ = kSuccess;
    return loadResult_;
}

int CStorageWrapper::GetCN(std::string_view dn, std::string& value) {
    return GetCNFromDN(dn, value);
}

int CStorageWrapper::GetO(std::string_view dn, std::string& value) {
    return GetOFromDN(dn, value);
}

// Stops at the first field that fails; fields read before it stay in `info`. The toolkit's result
// is returned, and the matching storage code, such as kNoSubject, is found in error_.
int CStorageWrapper::GetCertBaseInfo(ByteView certificate, CertInfo& info) {
    constexpr int kTextSize = 520;
    const auto read = [&](const CertField& field, std::string& text, int code) {
        return noting(context_.readText(field, kTextSize, text), code);
    };
    int result = noting(context_.loadCertificate(certificate), kCertNotLoaded);
    if (result == cltk::kOk) {
        result = read(cert_fields::kIssuerName, info.issuerDn, kNoIssuer);
    }
    if (result == cltk::kOk) {
        result = read(cert_fields::kSubjectName, info.subjectDn, kNoSubject);
    }
    if (result == cltk::kOk) {
        result = read(cert_fields::kKeyUsage, info.keyUsage, kNoKeyUsage);
    }
    // Runs on success and failure alike, and only after `noting` has fetched the toolkit's error
    // text.
    context_.unloadCertificate();
    return result;
}

int CStorageWrapper::VerifyUserCert(ByteView certificate, ByteView trustedRoot,
                                    std::string& message) {
    int result = context_.addTrustedRoot(trustedRoot);
    if (result == cltk::kOk) {
        result = context_.verify(certificate, CLTK_CERT_SIGN);
    }
    // This call fills error_, from which the fallback message below is taken. `message` is left
    // alone on success. The return value remains the toolkit's result, even when the message
    // describes an expired, suspended or revoked certificate.
    if (logVerificationFailure(result, "CStorageWrapper::VerifyUserCert()") != cltk::kOk) {
        const int status = statusCodeOf(result);
        message = status != kSuccess ? textOf(status) : error_.detailMessage.str();
    }
    return result;
}

int CStorageWrapper::ReadRootCert(const std::string& path, ByteString& certificate,
                                  ByteString& digest) {
    if (const int result = logVerificationFailure(context_.readCertificate(path, certificate),
                                                  "CStorageWrapper::ReadRootCert()")) {
        return result;
    }
    // The digest covers the certificate as it was read, using hashAlgorithm_. A failure to hash is
    // returned but not logged.
    return context_.hash(hashAlgorithm_, certificate, digest);
}

int CStorageWrapper::ReadRootCert(const CStrArray& paths) {
    int result = cltk::kOk;
    for (const std::string& path : paths) {
        ByteString certificate;
        result = logVerificationFailure(context_.readCertificate(path, certificate),
                                        "CStorageWrapper::ReadRootCert()");
    }
    return result;
}

int CStorageWrapper::GetRootCert(ByteView certificate, ByteString& root) {
    return logVerificationFailure(context_.rootCertificate(certificate, root),
                                  "CStorageWrapper::GetRootCert()");
}

bool CStorageWrapper::LoadCardLib() {
    return context_.loadLibrary(inFolder(programFolder_, cltk::kCardLibraryName)) == cltk::kOk;
}

bool CStorageWrapper::LoadTokenLib(const std::string& driverPath) {
    return context_.loadLibrary(driverPath) == cltk::kOk;
}

bool CStorageWrapper::UnloadMediaLib() {
    return context_.unloadLibrary() == cltk::kOk;
}

// Separates a wrong password (9502) from every other reason for an unread key (9503). It may be
// given kOk too, which becomes kSuccess whichever code was chosen.
int CStorageWrapper::keyFailure(int result) {
    return failingAs(result, result == cltk::kErrWrongKeyPassword ? kWrongPassword : kKeyNotRead);
}

int CStorageWrapper::readKeyOn(int medium, int kind, const std::string& path, const ByteString& pin,
                               const ByteString& password, ByteString& key) {
    // A smart card is addressed by `kind` and `pin`, any other medium by `path`; the arguments of
    // the other case are ignored. Only kOk is replaced when the password is empty, so ChangePWD
    // still sees kErrEmptyContent from a card.
    const int result = medium == kMediaSmartCard ? readCardKey(kind, pin, password, key)
                                                 : readKey(path, password, key);
    // Without a password the media hand out the key unopened, which proves nothing.
    return result == cltk::kOk && password.empty() ? cltk::kErrWrongKeyPassword : result;
}

int CStorageWrapper::CheckPWD(const std::string& keyPath, const ByteString& password,
                              const ByteString& pin, int medium, int kind) {
    const auto check = [&] {
        // Opening the key is the test; the key itself is discarded.
        ByteString key;
        return keyFailure(readKeyOn(medium, kind, keyPath, pin, password, key));
    };
    return medium == kMediaSmartCard ? withCard(check) : check();
}

int CStorageWrapper::ChangePWD(const std::string& keyPath, const ByteString& oldPassword,
                               const ByteString& newPassword, const ByteString& pin, int medium,
                               int kind) {
    const bool onCard = medium == kMediaSmartCard;
    // The return type is spelled out because kSuccess is a StorageCode and the other returns are
    // int, which a lambda cannot deduce together.
    const auto change = [&]() -> int {
        ByteString key;
        // The key is opened with the old password before anything is written, so a wrong one
        // leaves the stored key as it was.
        const int read = readKeyOn(medium, kind, keyPath, pin, oldPassword, key);
        // A card need not hold a key management pair. Having none counts as success, so a caller
        // can change both kinds in turn; a missing signing key is still an error.
        if (onCard && kind == cltk::kKeyManagementPair && read == cltk::kErrEmptyContent) {
            return kSuccess;
        }
        if (read != cltk::kOk) {
            return keyFailure(read);
        }
        if (newPassword.empty()) {
            return SetDetailError(kKeyNotWritten);  // The key would be stored in the clear.
        }
        // The key goes back to where it was read from: into the card under the same `kind`, or
        // over the file at keyPath. Either failure is reported as kKeyNotWritten.
        return failingAs(onCard ? writeCardKey(kind, pin, newPassword, key)
                                : context_.run(cltk::operation::kMediaDiskWritePriKey,
                                               [&](CLTK_API_CTX&) {
                                                   cltk::writeDiskKey(cltk::kSeed, keyPath.c_str(),
                                                                      newPassword.c_str(), key);
                                               }),
                         kKeyNotWritten);
    };
    return onCard ? withCard(change) : change();
}

}  // namespace keystead
