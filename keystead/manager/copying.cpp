#include "keystead/manager/cert_issue_management.h"
#include "keystead/manager/replacement.h"
#include "keystead/manager/success_log.h"
#include "keystead/storage/target_checks.h"
#include "keystead/support/folder_listing.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"
#include "platform/paths.h"

namespace keystead {
namespace {

bool isSamePlace(const ChosenCert& source, const ChosenCert& target) {
    if (!isDisk(source.medium) || !isDisk(target.medium)) {
        return source.medium == target.medium;
    }
    std::error_code absent;
    return std::filesystem::equivalent(platform::nativePath(source.folder),
                                       platform::nativePath(target.folder), absent);
}

// The files that hold the copy's certificates and keys once it is written.
std::vector<std::string> fileNamesOfCopy(const ChosenCert& source) {
    if (isDisk(source.medium)) {
        CStrArray names;
        ListFiles(source.folder, "*der", names);
        ListFiles(source.folder, "*key", names);
        return {names.begin(), names.end()};
    }
    std::vector<std::string> names{"signCert.der"};
    if (!source.kmCert.empty()) {
        names.emplace_back("kmCert.der");
    }
    if (source.medium == kMediaSmartCard) {
        names.emplace_back("signPri.key");
    }
    if (source.medium == kMediaSmartCard && !source.kmKey.empty()) {
        names.emplace_back("kmPri.key");
    }
    return names;
}

bool hasKeyOf(const TokenEntry& entry, ByteView encoding) {
    const auto stored = decodeCertificate(entry.certificate);
    const auto certificate = decodeCertificate(encoding);
    return stored && certificate && stored->publicKey().bits() == certificate->publicKey().bits();
}

}  // namespace

int CCertIssueManagement::CertCopy(ByteString& message) {
    return run("CertCopy", kMgmtCopyFailed, message, [&] {
        CertSelect(SelectMode::Copy, presetCaMaskOr(kOwnCa));
        const ChosenCert source = cert_;
        chooseCopyTarget(source);
        if (cert_.medium == kMediaToken) {
            copyToToken();
        } else if (cert_.medium == kMediaSmartCard) {
            copyToCard(source);
        } else {
            copyToDisk(source);
        }
        FuncProcessSuccessLog(step_, locationOf(source), source.medium, cert_.medium,
                              locationOf(cert_));
        return kMgmtOk;
    });
}

void CCertIssueManagement::chooseCopyTarget(const ChosenCert& source) {
    try {
        SelectDevice(source.medium);
    } catch (const Stop&) {
        showFailure("오류"_ko);
        throw;
    }
    if (const int code = isDisk(cert_.medium) ? MakeCertPath() : 0) {
        throw Stop{code};
    }
    // The hard disk is offered in place of an absent medium, even when it is the source.
    if (isSamePlace(source, cert_)) {
        userInterface().warn("주의"_ko, "같은 매체로는 복사를 할수 없습니다."_ko);
        cancel();
    }
}

void CCertIssueManagement::copyToDisk(const ChosenCert& source) {
    const kit::Certificate certificate(source.signCert);

    std::optional<SupersededFiles> superseded;
    if (CStrArray names; ListFiles(cert_.folder, "*.der", names) > 0) {
        superseded.emplace(cert_.folder, source.password);
        const auto stored = readCertificateFile(cert_.folder + "signCert.der");
        if (!confirmCopy(certificate, stored)) {
            cancel();
        }
        // A token gives no keys, so the folder's own are the only ones of this very certificate.
        if (source.medium == kMediaToken && stored == certificate) {
            superseded.reset();
        }
    }

    int code = 0;
    if (isDisk(source.medium)) {
        code = storage_->CopyDiskCert(source.folder, cert_.folder);
    } else {
        storage_->SetCertNKeys(source.signCert, source.signKey, source.kmCert, source.kmKey);
        code = source.medium == kMediaToken
                   ? storage_->WriteDiskCerts(cert_.folder)
                   : storage_->WriteDiskCertNKeys(cert_.folder, source.password);
    }
    if (code != 0) {
        fail(storage_->GetErrorInfo(), code);
    }
    if (superseded) {
        superseded->removeAllBut(fileNamesOfCopy(source));
    }
}

ByteString CCertIssueManagement::GetSmartCardCertList() {
    const CardContent card = readCardCertificate();
    if (card.code != cltk::kOk && card.code != cltk::kErrEmptyContent) {
        failAs(card.code == cltk::kErrWrongCardPin ? storage::kWrongCardPin : storage::kCertNotRead,
               causeOf(card.code, card.errorText), storage::kCertNotRead);
    }
    return card.certificate;
}

void CCertIssueManagement::copyToCard(const ChosenCert& source) {
    if (const ByteString encoding = GetSmartCardCertList(); !encoding.empty()) {
        const auto stored = decodeCertificate(encoding);
        const bool agreed =
            stored && stored->subjectText() == source.subjectDn
                ? confirmCopy(kit::Certificate(source.signCert), stored)
                : userInterface().askDefaultNo(
                      "확인"_ko,
                      "스마트카드에 인증서가 존재합니다. 인증서를 삭제후 복사를 진행하시겠습니까?"_ko);
        if (!agreed) {
            cancel();
        }
        storage_->DeleteCardCert(cert_.password, cert_.pin, /*withoutPassword=*/true);
    }
    if (const int code = SaveCARD(/*certificatesOnly=*/source.medium == kMediaToken)) {
        fail(errors_.record(), code);
    }
}

void CCertIssueManagement::copyToToken() {
    if (const int code = tokenService_->CheckCertToPKCS11(cert_.signCert, cert_.kmCert)) {
        failAs(storage::kCertNotRead, errorOf(*tokenService_), code);
    }
    std::vector<TokenEntry> stored;
    if (const int code = readTokenEntries(*tokenService_, stored)) {
        failAs(storage::kCertNotRead, errorOf(*tokenService_),
               code == cltk::kErrUserLogin ? storage::kWrongTokenPin : storage::kCertNotRead);
    }
    std::erase_if(stored, [&](const TokenEntry& entry) {
        const auto certificate = decodeCertificate(entry.certificate);
        return !certificate || certificate->subjectText() != cert_.subjectDn;
    });
    if (!stored.empty() && !confirmCopy(kit::Certificate(cert_.signCert),
                                        kit::Certificate(stored.front().certificate))) {
        cancel();
    }

    // Keys that the copy brings again would clash with it, and are safe at the source. The others
    // exist nowhere else, so they stay until the copy is stored.
    const auto others = std::ranges::partition(stored, [&](const TokenEntry& entry) {
        return hasKeyOf(entry, cert_.signCert) || hasKeyOf(entry, cert_.kmCert);
    });
    deleteFromToken({stored.begin(), others.begin()});
    if (const int code = SavePKCS11()) {
        fail(errors_.record(), code);
    }
    deleteFromToken(others);
}

void CCertIssueManagement::deleteFromToken(std::span<const TokenEntry> entries) {
    if (entries.empty()) {
        return;
    }
    auto waiting = userInterface().showWait("보안토큰의 인증서를 삭제하고 있습니다."_ko);
    for (const TokenEntry& entry : entries) {
        if (tokenService_->DeleteCertPKCS11(entry.keyId, {}) != 0) {
            waiting.reset();
            userInterface().warn(
                "주의"_ko,
                "인증서 삭제를 할 수 없습니다. 보안토큰의 인증서를 삭제후 다시 작업해 주십시요"_ko);
            failAs(kMgmtDeleteFailed, errorOf(*tokenService_), kMgmtDeleteFailed);
        }
    }
}

}  // namespace keystead
