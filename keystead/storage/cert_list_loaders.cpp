// Listing the certificates of folders, cards and tokens.
#include <algorithm>

#include "keystead/cltk/media/card.h"
#include "keystead/cltk/pkcs11.h"
#include "keystead/storage/cert_list.h"
#include "keystead/storage/display_names.h"
#include "keystead/storage/pair_files.h"
#include "keystead/support/folder_listing.h"
#include "keystead/support/npki_folders.h"
#include "keystead/support/setup.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace keystead {
namespace {

using namespace storage;
using platform::printfFormat;

constexpr int kRowLimitReached = -2;

struct CaFolder {
    CaMask bit;
    std::string_view name;
};

constexpr CaFolder kCaFolders[] = {
    {kOwnCa, kOwnCaName},        {kSignKoreaCa, "signkorea"}, {kKicaCa, "KICA"},
    {kCrossCertCa, "crosscert"}, {kNcaSignCa, "ncasign"},     {kYessignCa, "yessign"},
};

bool isDisk(int medium) {
    return medium == kMediaHardDisk || medium == kMediaRemovable;
}

std::string_view rowMedium(int disk) {
    return disk == kMediaHardDisk ? kRowOnDisk : kRowOnRemovable;
}

// The authority's "User" folders that exist on a disk.
std::vector<std::string> userFolders(std::string_view caFolder, int disk,
                                     const std::string& drive) {
    std::vector<std::string> folders;
    if (disk == kMediaHardDisk) {
        for (const std::string& base : hardDiskBases()) {
            folders.push_back(printfFormat("%s\\NPKI\\%s\\User\\", base, caFolder));
        }
    } else if (!drive.empty()) {
        folders.push_back(printfFormat("%sNPKI\\%s\\User\\", drive, caFolder));
    }
    std::erase_if(folders, [](const std::string& folder) {
        return !platform::isFolder(platform::nativePath(folder));
    });
    return folders;
}

void warnOfLimit(const std::string& pattern) {
    userInterface().warn("주의"_ko, printfFormat(pattern, static_cast<int>(CCertList::kMostRows)));
}

}  // namespace

int CCertList::LoadCertList(int medium, int caMask, const std::string& pathOrDrive,
                            const ByteString& cardPin, Rows& rows) {
    rows.clear();
    if (medium == kMediaSmartCard) {
        return LoadCardList(cardPin, caMask, rows);
    }
    if (medium == kMediaToken) {
        return LoadTokenList({}, pathOrDrive, caMask, rows);
    }
    for (const CaFolder& ca : kCaFolders) {
        if ((caMask & ca.bit) == 0) {
            continue;
        }
        if (const int result = LoadFolderList(ca.name, medium, pathOrDrive, rows)) {
            return result == kRowLimitReached ? kSuccess : result;
        }
    }
    return kSuccess;
}

// Null for a certificate that makes no row.
CertListItem* CCertList::addRow(ByteView certificate, std::string_view medium, Rows& rows) {
    CertListItem row;
    if (rows.size() >= kMostRows || MakeListItem(certificate, row) != kSuccess) {
        return nullptr;
    }
    row.medium = medium;
    row.location = medium;
    return &rows.emplace_back(std::move(row));
}

int CCertList::LoadFolderList(std::string_view caFolder, int medium, const std::string& drive,
                              Rows& rows) {
    if (!isDisk(medium)) {
        return kUnknownMedium;
    }
    for (const std::string& userFolder : userFolders(caFolder, medium, drive)) {
        CStrArray subjects;
        ListSubFolders(userFolder, "*.*", subjects);
        for (const std::string& subject : subjects) {
            ByteString certificate;
            if (!readSubjectCert(userFolder, subject, certificate)) {
                continue;
            }
            if (rows.size() >= kMostRows) {
                warnOfLimit(
                    "인증서는 %d개까지만 처리합니다. 불필요한 인증서는 삭제해 주시기 바랍니다."_ko);
                return kRowLimitReached;
            }
            addSubjectRow(certificate, userFolder, subject, medium, rows);
        }
    }
    return kSuccess;
}

int CCertList::LoadSubjectFolders(int medium, int caMask, const std::string& drive,
                                  std::string_view subjectDn, Rows& rows) {
    rows.clear();
    if (!isDisk(medium)) {
        return kUnknownMedium;
    }
    if (subjectDn.empty()) {
        return kSuccess;
    }
    const std::string wanted = platform::fileNameForDn(subjectDn);
    for (const CaFolder& ca : kCaFolders) {
        if ((caMask & ca.bit) == 0) {
            continue;
        }
        for (const std::string& userFolder : userFolders(ca.name, medium, drive)) {
            // The folder's own spelling, as a listing would give it.
            const platform::Path folder = platform::nativePath(userFolder + wanted);
            const std::string subject = platform::pathText(folder.filename());
            ByteString certificate;
            if (platform::isFolder(folder) && readSubjectCert(userFolder, subject, certificate)) {
                addSubjectRow(certificate, userFolder, subject, medium, rows);
            }
        }
    }
    return kSuccess;
}

bool CCertList::readSubjectCert(const std::string& userFolder, const std::string& subject,
                                ByteString& certificate) {
    const std::string folder = printfFormat("%s%s\\", userFolder, subject);
    return session_->ReadDiskCert(pairWithPrefix(folder, kSigningPrefix).certificate,
                                  certificate) == kSuccess;
}

void CCertList::addSubjectRow(ByteView certificate, const std::string& userFolder,
                              const std::string& subject, int medium, Rows& rows) {
    if (CertListItem* row = addRow(certificate, rowMedium(medium), rows)) {
        row->location = printfFormat("%s%s\\", userFolder, subject);
        row->subjectFolder = subject;
    }
}

int CCertList::LoadLooseCertFiles(int medium, int caMask, const std::string& drive, Rows& rows) {
    rows.clear();
    if ((caMask & kOwnCa) == 0) {
        return kSuccess;
    }
    if (!isDisk(medium)) {
        return kUnknownMedium;
    }
    for (const std::string& userFolder : userFolders(kOwnCaName, medium, drive)) {
        LoadLooseCertFolders(userFolder, medium, rows);
    }
    return kSuccess;
}

void CCertList::LoadLooseCertFolders(const std::string& userFolder, int medium, Rows& rows) {
    constexpr int kMostFolders = kMostRows;
    CStrArray subjects;
    if (ListSubFolders(userFolder, "*.*", subjects) > kMostFolders) {
        warnOfLimit("인증서는 %d개까지만 처리합니다. 불필요한 인증서는 삭제하십시오"_ko);
        subjects.SetSize(kMostFolders);
    }
    for (const std::string& subject : subjects) {
        addLooseFiles(printfFormat("%s%s\\", userFolder, subject), medium, rows);
    }
}

void CCertList::addLooseFiles(const std::string& folder, int medium, Rows& rows) {
    for (const std::string& name : fileNames(folder, kCertificatePattern)) {
        const std::string lowerCase = platform::toLower(name);
        ByteString certificate;
        if (lowerCase == "signcert.der" || lowerCase == "kmcert.der" ||
            session_->ReadDiskCert(folder + name, certificate) != kSuccess) {
            continue;
        }
        if (CertListItem* row = addRow(certificate, rowMedium(medium), rows)) {
            row->location = name.substr(0, name.rfind('.'));
            row->subjectFolder = folder;
        }
    }
}

int CCertList::LoadCardList(const ByteString& pin, int caMask, Rows& rows) {
    ByteString certificate;
    auto window = userInterface().showWait("저장토큰으로부터 인증서를 읽고있습니다."_ko);
    int result =
        noted(session_->ReadCardCert(inFolder(librarySetup().programFolder, cltk::kCardLibraryName),
                                     cltk::kSigningPair, pin, certificate));
    window.reset();
    if (result == kSuccess) {
        result = noted(session_->LoadCert(certificate));
    }
    if (result != kSuccess) {
        return result;
    }
    bool selected = false;
    result = noted(session_->matchIssuer(caMask, selected));
    session_->FreeCert();
    if (selected) {
        addRow(certificate, kRowOnCard, rows);
    } else if (result == kSuccess && caMask == kOwnCa) {
        result = kNoCertOnCard;
    }
    return result;
}

int CCertList::LoadTokenList(const ByteString& pin, const std::string& driverPath, int caMask,
                             Rows& rows) {
    signingTokenCerts_.clear();
    kmTokenCerts_.clear();
    const TokenCount count = CountTokenCerts(driverPath);
    if (count.slots == 0) {
        SetErrorInfo(kNoToken, textOf(kNoToken), kNoToken);
        return kNoToken;
    }
    if (count.certificates == 0) {
        userInterface().warn("주의"_ko, "보안토큰에 저장된 인증서가 없습니다."_ko);
        return kSuccess;
    }
    const auto window = userInterface().showWait("보안토큰으로부터 인증서를 읽고있습니다."_ko);
    std::vector<TokenCertInfo> records;
    if (const int result = noted(session_->ReadTokenCerts(driverPath, pin, caMask, records))) {
        return result;
    }
    for (TokenCertInfo& record : records) {
        if (record.kind == cltk::kSigningPair) {
            addRow(record.certificate, kRowOnToken, rows);
            signingTokenCerts_.push_back(std::move(record));
        } else if (record.kind == cltk::kKeyManagementPair) {
            kmTokenCerts_.push_back(std::move(record));
        }
    }
    return rows.empty() ? kNoSuchPair : kSuccess;
}

CCertList::TokenCount CCertList::CountTokenCerts(const std::string& driverPath) {
    const ToolkitContext context(".");
    std::vector<TokenSlot> slots;
    if (context.loadLibrary(driverPath) != cltk::kOk || context.listSlots(slots) != cltk::kOk) {
        return {};
    }
    TokenCount count{static_cast<int>(slots.size()), 0};
    for (const TokenSlot& slot : slots) {
        if (slot.failure != cltk::kOk) {
            continue;
        }
        int certificates = 0;
        if (context.openSession(slot, {}, driverPath) != cltk::kOk ||
            context.run(cltk::operation::kPkcs11GetCertCnt, [&](CLTK_API_CTX& toolkit) {
                certificates = cltk::tokenCertCount(toolkit);
            }) != cltk::kOk) {
            break;
        }
        count.certificates += certificates;
    }
    return count;
}

}  // namespace keystead
