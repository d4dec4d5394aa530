/*
 * Splits the authority's reply into cert_, works out the new certificate's folder and stores the
 * pairs there. A failed save to a card or removable disk is repeated on the hard disk, and a
 * backup folder below the program folder is the last resort. MakeCertPath() has to run before each
 * save to a medium, since the folder in cert_ steers the writing. keepUntilStored() makes a
 * provisional copy of a fresh reply, which dropKept() removes once the pairs lie elsewhere.
 */
#include <ctime>
#include <filesystem>
#include <optional>

#include "keystead/cltk/certificate_text.h"
#include "keystead/kit/lists.h"
#include "keystead/kit/text.h"
#include "keystead/manager/cert_issue_management.h"
#include "keystead/manager/replacement.h"
#include "keystead/manager/success_log.h"
#include "keystead/support/npki_folders.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/settings.h"

namespace keystead {
namespace {

// The end in UTC as year, month, day, hour and second. Callers rely on the missing minutes.
std::string GetCertValidity(const kit::Certificate& certificate) {
    const time_t end = certificate.notAfter();
    tm fields{};
    gmtime_r(&end, &fields);
    // An end at 14:59:07 contributes 1407 after the eight digits of the day, so the text has
    // twelve digits.
    return platform::printfFormat("%04d%02d%02d%02d%02d", fields.tm_year + 1900, fields.tm_mon + 1,
                                  fields.tm_mday, fields.tm_hour, fields.tm_sec);
}

// Six known names are shortened and others come back unchanged. MakeCertPath() tests for "sha1"
// only, so an unknown name is handled there like SHA-256.
std::string GetCertDigestAlgorithm(const kit::Certificate& certificate) {
    const std::string name = cltk::signatureAlgorithmName(certificate);
    if (name == "sha1 With RSAEncryption" || name == "ECDSA with SHA1" ||
        name == "KCDSA1 With SHA1") {
        return "sha1";
    }
    if (name == "sha256 With RSAEncryption" || name == "ECDSA with SHA256" ||
        name == "KCDSA1 With SHA256") {
        return "sha256";
    }
    return name;
}

std::string hardDiskFailureText() {
    const std::string number = platform::Settings::forUser().text("manager", "supportNumber");
    return "인증서 저장에 실패했습니다.\n인증기관에 문의하십시오"_ko +
           (number.empty() ? "" : "(" + number + ")");
}

// Where the pairs of a failed save go, and below which replaced pairs are kept.
std::string backupFolder(const std::string& programFolder, const std::string& subjectDn) {
    // dropKept() stops climbing at a folder named Back, so this layout and that test have to
    // change together.
    return programFolder + "\\Back\\" + platform::fileNameForDn(subjectDn);
}

}  // namespace

void CCertIssueManagement::takeReply(const CmpRecords& reply) {
    const auto objectsOf = [](const ByteString& set) {
        return set.view().empty() ? std::vector<ByteString>() : kit::readObjectSet(set.view());
    };
    const auto certificates = objectsOf(reply.certificates);
    const auto keys = objectsOf(reply.keys);
    // Checked before cert_ is touched, so that a reply without pairs leaves the earlier values in
    // place.
    if (objectsOf(reply.types).empty() || certificates.empty() || keys.empty()) {
        fail(causeOf(storage::kCertNotRead, "발급(갱신)받은 인증서가 없습니다."_ko));
    }
    // A km pair needs both its certificate and its key: two certificates with one key count as a
    // signing pair alone. The km fields are then emptied, so that the old km pair does not stay
    // beside the new signing pair.
    const bool hasKmPair = certificates.size() > 1 && keys.size() > 1;
    cert_.signCert = certificates[0];
    cert_.signKey = keys[0];
    cert_.kmCert = hasKmPair ? certificates[1] : ByteString();
    cert_.kmKey = hasKmPair ? keys[1] : ByteString();
    if (cert_.signCert.empty()) {
        fail(causeOf(storage::kCertNotRead, "정보추출할 인증서가 존재하지 않습니다."_ko));
    }
}

// The three sets run in parallel: entry n of each belongs to the same pair. The signing pair comes
// first, the order that takeReply() expects as well.
CStorageWrapper::PairSets CCertIssueManagement::chosenPairSets() const {
    std::vector<ByteString> types{"sign"};
    std::vector<ByteString> certificates{cert_.signCert};
    std::vector<ByteString> keys{cert_.signKey};
    if (!cert_.kmCert.empty()) {
        types.emplace_back("km");
        certificates.push_back(cert_.kmCert);
        keys.push_back(cert_.kmKey);
    }
    return {kit::makeObjectSet(types), kit::makeObjectSet(certificates), kit::makeObjectSet(keys)};
}

int CCertIssueManagement::MakeCertPath() {
    constexpr size_t kShortestCertificate = 10;
    const LoggedStep logged("MakeCertPath(ByteString bsDigestAlgorithm)");
    // After a failure nothing may be written to, or deleted in, an earlier certificate's folder.
    cert_.subjectDn.clear();
    cert_.folder.clear();
    if (cert_.signCert.size() < kShortestCertificate) {
        errors_.SetErrorInfo(
            "MakeCertPath", storage::kCertNotRead,
            causeOf(storage::kCertNotRead, "인증서가 존재하지 않아 경로구축을 할 수 없습니다."_ko));
        return kMgmtNoCertificate;
    }
    CStorageWrapper::CertInfo info;
    if (storage_->GetCertBaseInfo(cert_.signCert, info) != 0) {
        errors_.SetErrorInfo("MakeCertPath", kMgmtPathNotBuilt, storage_->GetErrorInfo());
        return kMgmtPathNotBuilt;
    }
    const kit::Certificate certificate(cert_.signCert);
    std::string caName;
    CStorageWrapper::GetO(info.issuerDn, caName);
    cert_.subjectDn = info.subjectDn;
    // Local time, unlike the UTC text that GetCertValidity() makes for the caller.
    cert_.notAfter = kit::localTimeText(certificate.notAfter(), "%Y-%m-%d %H:%M:%S");
    // The folder depends on the medium and its name, so both must already be those of the final
    // target. SaveCertNKey() changes them before it calls this method again.
    cert_.folder =
        MakeNPKIPathForDigest(caName, info.subjectDn, cert_.medium,
                              GetCertDigestAlgorithm(certificate) == "sha1", cert_.mediumName);
    return kMgmtOk;
}

// The result tells whether the whole save succeeded, pairsStored whether the pairs lie somewhere
// even so. The two can differ, because the CaPubs file is written after the pairs.
CCertIssueManagement::Saved CCertIssueManagement::SaveCertNKey(const CmpRecords& reply) {
    const LoggedStep logged("SaveCertNKey(ByteString &bsDigestAlgorithm)");
    if (const int code = MakeCertPath()) {
        return {code, false};
    }
    Saved saved{};
    if (cert_.medium == kMediaSmartCard) {
        saved.result = SaveCARD(/*certificatesOnly=*/false);
        saved.pairsStored = saved.result == 0;
    } else {
        saved = SaveDISK(reply);
    }

    // The hard disk is the last target here, so its failure is only shown; for other media the
    // save is tried once more on the hard disk.
    if (saved.result != 0 && cert_.medium == kMediaHardDisk) {
        userInterface().warn("오류"_ko, hardDiskFailureText());
    } else if (saved.result != 0) {
        userInterface().warn(
            "주의"_ko, (cert_.medium == kMediaSmartCard ? "저장토큰"_ko : "이동식 디스크"_ko) +
                           "에 인증서 저장을 실패했습니다.\n"
                           "발급받은 인증서를 하드디스크에 저장합니다."_ko);
        cert_.medium = kMediaHardDisk;
        cert_.mediumName.clear();
        // The same certificate passed this step above. It runs again only because the new medium
        // gives another folder.
        MakeCertPath();
        const Saved onHardDisk = SaveDISK(reply);
        // The first try may have stored the pairs and failed at the CaPubs file. If the hard disk
        // then fails too, the result is that of the hard disk, but pairsStored stays true.
        saved = {onHardDisk.result, onHardDisk.pairsStored || saved.pairsStored};
    }
    if (saved.result == 0) {
        SuccessLog(cert_.medium, cert_.folder, cert_.notAfter);
    }
    return saved;
}

CCertIssueManagement::Saved CCertIssueManagement::SaveDISK(const CmpRecords& reply) {
    const LoggedStep logged("SaveDISK");
    // The new pairs need not come from the owner of the old signing key, so a key that their
    // password does not open is copied aside first, and stays when that copy fails.
    if (!keepPairsThatDoNotOpen(cert_.folder, cert_.password, reply.types.view(),
                                backupFolder(programFolder_, cert_.subjectDn))) {
        errors_.SetErrorInfo("SaveDISK", storage::kCertNotWritten,
                             causeOf(storage::kCertNotWritten));
        return {storage::kCertNotWritten, false};
    }
    if (writePairs(cert_.folder, reply) != 0) {
        errors_.SetErrorInfo("SaveDISK", storage::kCertNotWritten, storage_->GetErrorInfo());
        return {storage::kCertNotWritten, false};
    }
    // Written last, so a failure here finds the pairs already in place: kMgmtCaPubsNotWritten goes
    // back with pairsStored true. SaveCertNKey() still treats that as a failed save.
    if (const int code = writeCaPubs(cert_.folder, reply)) {
        errors_.SetErrorInfo(
            "SaveDISK", storage::kCertNotWritten,
            causeOf(code, platform::printfFormat(
                              "CLTK_MEDIA_DISK_WriteFile() Error. (ErrorCode = %d)", code)));
        return {kMgmtCaPubsNotWritten, true};
    }
    return {kMgmtOk, true};
}

int CCertIssueManagement::writePairs(const std::string& folder, const CmpRecords& reply) {
    // The number of types sets the number of pairs: "sign" and "km" give 2.
    const auto count = static_cast<int>(kit::readObjectSet(reply.types.view()).size());
    return storage_->WriteDiskCertPairs(folder, cert_.password, count,
                                        {reply.types, reply.certificates, reply.keys});
}

int CCertIssueManagement::writeCaPubs(const std::string& folder, const CmpRecords& reply) {
    // A reply may come without these certificates. That counts as success, and no file is written.
    if (reply.caPubs.empty()) {
        return cltk::kOk;
    }
    return context_.run(cltk::operation::kMediaDiskWriteFile, [&](CLTK_API_CTX&) {
        cltk::writeDiskFile((folder + "\\CaPubs").c_str(), reply.caPubs.view());
    });
}

int CCertIssueManagement::SaveCARD(bool certificatesOnly) {
    const LoggedStep logged("SaveCARD");
    // Has to precede the write, whose arguments carry only the password, the PIN and the choice of
    // certificates, not the pairs.
    storage_->SetCertNKeys(cert_.signCert, cert_.signKey, cert_.kmCert, cert_.kmKey);
    if (storage_->WriteCardCertNKey(cert_.password, cert_.pin, certificatesOnly) != 0) {
        errors_.SetErrorInfo(step_, storage::kCertNotWritten, storage_->GetErrorInfo());
        return storage::kCertNotWritten;
    }
    return kMgmtOk;
}

int CCertIssueManagement::SavePKCS11() {
    const LoggedStep logged("SavePKCS11");
    // Named so that the object lives until the method returns, and thus through the slow call to
    // the token.
    const auto waiting = userInterface().showWait("보안토큰에 인증서를 저장하고 있습니다."_ko);
    const int code =
        tokenService_->CertToPKCS11(cert_.signCert, cert_.signKey, cert_.kmCert, cert_.kmKey);
    if (code != 0) {
        errors_.SetErrorInfo(step_, storage::kCertNotWritten, errorOf(*tokenService_));
    }
    return code;
}

int CCertIssueManagement::SaveCertBackup(const CmpRecords& reply) {
    const LoggedStep logged("SaveCertBackup");
    const std::string subjectBackup = backupFolder(programFolder_, cert_.subjectDn);
    // An earlier failed save may have left the only copy of a key here. When that cannot be copied
    // aside it stays, and the new pair, which is stored nowhere else, goes to a folder of its own.
    std::optional<std::string> folder = subjectBackup;
    if (!keepPairsThatDoNotOpen(subjectBackup, cert_.password, reply.types.view(), subjectBackup)) {
        folder = newCopyFolder(subjectBackup);
    }
    // Finding no free folder counts as a failure too, and the order of the test keeps an empty
    // folder from being dereferenced.
    const bool failed = !folder || writePairs(*folder, reply) != 0;
    if (!failed) {
        // The result is left aside: the backup exists to save the keys, and those are written by
        // now.
        writeCaPubs(*folder, reply);
    }
    // When no folder was found, the log entry names the subject's backup folder instead.
    SuccessLog(kMediaRemovable, folder.value_or(subjectBackup), cert_.notAfter, failed);
    return failed ? storage::kCertNotWritten : storage::kSuccess;
}

// Returns the folder of the copy, to be handed to dropKept() later, or none when no complete copy
// could be made.
std::optional<std::string> CCertIssueManagement::keepUntilStored(const CmpRecords& reply) {
    // The copy only adds to the keys' safety: whatever becomes of it, the command goes on.
    try {
        // This runs before takeReply(), when cert_ still describes the old certificate, so the
        // subject is read from the reply's first certificate.
        const auto certificates = reply.certificates.empty()
                                      ? std::vector<ByteString>()
                                      : kit::readObjectSet(reply.certificates.view());
        CStorageWrapper::CertInfo info;
        if (certificates.empty() || storage_->GetCertBaseInfo(certificates.front(), info) != 0) {
            return std::nullopt;
        }
        // Apart from the copies of failed saves and replaced pairs, whose names stay as they were.
        // Made here, since another command of the subject may look for a free name at once.
        const std::string base = backupFolder(programFolder_, info.subjectDn) + "\\Unstored";
        std::optional<std::string> folder;
        // newCopyFolder() only finds a name. If another process creates that folder first,
        // create_directory() returns false, and the second round looks for a new name.
        for (int tries = 0; tries < 2 && !folder; ++tries) {
            folder = newCopyFolder(base);
            std::error_code failed;
            if (folder &&
                (platform::createPrivateFolders(platform::nativePath(base)) ||
                 !std::filesystem::create_directory(platform::nativePath(*folder), failed))) {
                folder.reset();
            }
        }
        if (folder) {
            std::error_code ignored;  // Its files have their own mode.
            // Limits the folder to its owner, since it holds private keys.
            std::filesystem::permissions(platform::nativePath(*folder),
                                         std::filesystem::perms::owner_all, ignored);
        }
        if (folder && writePairs(*folder, reply) != 0) {
            // Clears away what a failed write left, so that a returned folder holds all the pairs.
            dropKept(folder);
            folder.reset();
        }
        return folder;
    } catch (const std::exception& error) {
        WriteClientLog(error.what());
        return std::nullopt;
    }
}

void CCertIssueManagement::dropKept(const std::optional<std::string>& folder) {
    if (!folder) {
        return;
    }
    // Only the files that it wrote, and the folders that they leave empty. A leftover costs
    // nothing but room, and the pairs are stored already.
    try {
        const platform::Path path = platform::nativePath(*folder);
        std::error_code ignored;
        for (const platform::Path& file : platform::listFiles(path)) {
            // symlink_status() looks at the entry itself, so a link is left alone instead of being
            // judged by its target.
            if (std::filesystem::symlink_status(file, ignored).type() ==
                std::filesystem::file_type::regular) {
                std::filesystem::remove(file, ignored);
            }
        }
        // remove() takes only empty folders and returns false otherwise, which ends the climb at a
        // folder that still holds other copies. From Back\subject\Unstored\stamp it goes up
        // through stamp, Unstored and subject, then tries Back once; the break keeps it out of the
        // program folder.
        for (platform::Path empty = path; std::filesystem::remove(empty, ignored);) {
            empty = empty.parent_path();
            if (platform::pathText(empty.filename()) == "Back") {
                std::filesystem::remove(empty, ignored);
                break;
            }
        }
    } catch (const std::exception& error) {
        WriteClientLog(error.what());
    }
}

// Reads only cert_, so it describes where the last save attempt pointed: after a fallback it names
// the hard disk, even if that save failed as well.
void CCertIssueManagement::report(IssuedCert& issued) const {
    issued.subjectDn = cert_.subjectDn;
    issued.validity = GetCertValidity(kit::Certificate(cert_.signCert));
    issued.medium = GetMediaName(cert_.medium);
    issued.path = pageFolderText(cert_.folder);
    issued.pin = cert_.pin;
    // mediumName is passed on as a driver only for a token; for other media the field stays blank.
    issued.tokenDriver = cert_.medium == kMediaToken ? cert_.mediumName : "";
}

}  // namespace keystead
