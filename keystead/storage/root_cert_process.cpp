// Installing roots and CA certificates. Verification is in root_cert_verification.cpp.
#include "keystead/storage/root_cert_process.h"

#include <algorithm>
#include <numeric>

#include "keystead/cltk/cert.h"
#include "keystead/cltk/config_file.h"
#include "keystead/cltk/crypt.h"
#include "keystead/cltk/directory.h"
#include "keystead/cltk/lookups.h"
#include "keystead/cltk/media/media.h"
#include "keystead/cltk/media/store.h"
#include "keystead/cltk/util.h"
#include "keystead/storage/display_names.h"
#include "keystead/storage/pair_files.h"
#include "keystead/support/client_log.h"
#include "keystead/support/npki_folders.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/ini.h"
#include "platform/paths.h"

namespace keystead {
namespace {

using namespace storage;
using cltk::kOk;

constexpr std::string_view kRootConfigFile = "Quillmark.conf";
constexpr int kDnSize = 512;

std::string rootFolder() {
    return inFolder(GetBaseFolder(BaseFolder::Home), "NPKI\\KISA\\");
}

std::string inDataFolder(std::string_view folder) {
    return inFolder(GetBaseFolder(BaseFolder::Data), folder);
}

std::vector<std::string> certificateFiles(const std::string& folder) {
    auto paths = fileNames(folder, kCertificatePattern);
    for (std::string& path : paths) {
        path = inFolder(folder, path);
    }
    return paths;
}

// The first two in one dialog, as the new root and the old one; any other in a dialog of its own.
int confirmHashes(const std::vector<std::string>& hashes) {
    int answer = kDialogAccepted;
    size_t next = 0;
    if (hashes.size() >= 2) {
        answer = userInterface().confirmRootChange(hashes[0], hashes[1]);
        next = 2;
    }
    while (answer == kDialogAccepted && next < hashes.size()) {
        answer = userInterface().confirmRootHash(hashes[next++]);
    }
    return answer;
}

}  // namespace

CRootCertProcess::CRootCertProcess()
    : CRootCertProcess(inDataFolder(kOwnCaName), kDefaultRootCount) {}

CRootCertProcess::CRootCertProcess(std::string programFolder, int rootCount)
    : programFolder_(std::move(programFolder)), rootCount_(rootCount), context_(programFolder_) {
    context_.setConfigFile(inFolder(programFolder_, cltk::kConfigFileName));
}

void CRootCertProcess::SetErrorInfo(int code, std::string_view text, int detail) {
    error_ = context_.errorRecord(code, text, detail);
}

// Returns `result`. `fallback` has a place for it, and serves when the toolkit has no message.
int CRootCertProcess::explained(int result, const std::string& fallback, std::string& text) const {
    if (result != kOk) {
        const std::string message = context_.errorText();
        text = message.empty() ? platform::printfFormat(fallback, result) : message;
    }
    return result;
}

std::vector<CRootCertProcess::Section> CRootCertProcess::readSections(
    std::string_view file, std::string_view prefix, const std::vector<int>& numbers) const {
    const auto ini = platform::IniFile::load(
        platform::configurationFile(platform::nativePath(inFolder(programFolder_, file))));
    std::vector<Section> sections;
    for (const int number : numbers) {
        const auto value = [&](std::string_view key) {
            constexpr size_t kLongestValue = 99;
            return ini.value(platform::printfFormat("%s%d", prefix, number), key)
                .value_or("NULL")
                .substr(0, kLongestValue);
        };
        sections.push_back({value("CA_DN"), value("DIR_URL") + "/" + value("CA_DN")});
    }
    return sections;
}

std::vector<CRootCertProcess::Section> CRootCertProcess::rootSections() const {
    // The count may come from a page.
    constexpr int kMostSections = 1000;
    std::vector<int> numbers(static_cast<size_t>(std::clamp(rootCount_, 0, kMostSections)));
    std::iota(numbers.begin(), numbers.end(), 1);
    return readSections(kRootConfigFile, "ROOT_CA", numbers);
}

int CRootCertProcess::download(const Section& section, ByteString& certificate, std::string& text) {
    return explained(context_.run(cltk::operation::kDsapGetDataByURL,
                                  [&](CLTK_API_CTX& context) {
                                      certificate = cltk::getDirectoryData(
                                          context, CLTK_DSAP_CA_CERT, section.url.c_str());
                                  }),
                     "CLTK_DSAP_GetDataByURL()Error. (ErrorCode = %d)", text);
}

int CRootCertProcess::readField(ByteView certificate, const CertField& field, int size,
                                std::string& text) {
    const int result = context_.loadCertificate(certificate);
    return result != kOk ? result : context_.readText(field, size, text);
}

int CRootCertProcess::readCertificate(const std::string& path, ByteString& certificate,
                                      std::string& subject) {
    const int result = context_.readCertificate(path, certificate);
    return result != kOk ? result
                         : readField(certificate, cert_fields::kSubjectName, kDnSize, subject);
}

int CRootCertProcess::MakeCertFileName(ByteView certificate, std::string& name) {
    constexpr int kFieldSize = 100;
    std::string keyId;
    std::string serial;
    int result = readField(certificate, cert_fields::kSubjectKeyId, kFieldSize, keyId);
    if (result == kOk) {
        result = context_.readText(cert_fields::kSerialNumber, kFieldSize, serial);
    }
    if (result == kOk) {
        name = platform::printfFormat("%s_%s.der", keyId, decimalSerial(serial));
    }
    return result;
}

int CRootCertProcess::hashOf(ByteView certificate, ByteString& digest) {
    return context_.hash(hashAlgorithm_, certificate, digest);
}

int CRootCertProcess::GetCertHash(ByteView certificate, std::string& hashText) {
    ByteString digest;
    const int result = hashOf(certificate, digest);
    hashText = platform::toHex(digest, platform::LetterCase::Upper);
    return result;
}

int CRootCertProcess::writeCertificate(const std::string& folder, ByteView certificate,
                                       std::string& path) {
    std::string name;
    if (const int result = MakeCertFileName(certificate, name)) {
        return result;
    }
    path = inFolder(folder, name);
    return context_.run(cltk::operation::kMediaDiskWriteCert,
                        [&](CLTK_API_CTX&) { cltk::writeDiskCert(path.c_str(), certificate); });
}

int CRootCertProcess::writeToStore(ByteView certificate) const {
    return context_.run(cltk::operation::kMediaWinsWriteCert,
                        [&](CLTK_API_CTX&) { cltk::writeStoreCert(certificate); });
}

int CRootCertProcess::installRoot(ByteView root) {
    const int result = InstallRootFile(root, false);
    return result != kOk ? result : writeToStore(root);
}

int CRootCertProcess::InstallRootFile(ByteView root, bool confirm) {
    if (!confirm) {
        std::string path;
        return writeCertificate(rootFolder(), root, path);
    }
    std::string hash;
    if (const int result = GetCertHash(root, hash)) {
        return result;
    }
    return confirmHashes({hash}) == kDialogAccepted ? installRoot(root) : kDeclined;
}

int CRootCertProcess::ConfirmAndInstallRoots(const std::vector<ByteString>& shown,
                                             const std::vector<ByteString>& installed,
                                             std::string& text) {
    std::vector<std::string> hashes;
    for (const ByteString& root : shown) {
        if (const int result = GetCertHash(root, hashes.emplace_back())) {
            return result;
        }
    }
    if (const int answer = confirmHashes(hashes); answer != kDialogAccepted) {
        return answer;
    }
    for (auto root = installed.rbegin(); root != installed.rend(); ++root) {
        if (const int result = installRoot(*root)) {
            text = context_.errorText();
            return result;
        }
    }
    return kOk;
}

int CRootCertProcess::FindRootCertFiles(CStrArray& paths) {
    const auto found = certificateFiles(rootFolder());
    for (const std::string& path : found) {
        paths.Add(path);
    }
    return static_cast<int>(found.size());
}

int CRootCertProcess::CheckRootCert(std::string& text) {
    CStrArray rootFiles;
    return FindRootCertFiles(rootFiles) > 0 ? InstallRootCert(rootFiles, text) : GetRootCert(text);
}

int CRootCertProcess::GetRootCert(std::string& text) {
    WriteClientLog("=== GetRootCert(ByteString* bsErrMsg) : Start ===");
    auto sections = rootSections();
    std::ranges::reverse(sections);
    WriteClientLog("=== DownLoad Cert  ===");
    std::vector<ByteString> roots;
    for (const Section& section : sections) {
        if (const int result = download(section, roots.emplace_back(), text)) {
            return result;
        }
    }
    return ConfirmAndInstallRoots(roots, roots, text);
}

std::optional<ByteString> CRootCertProcess::findRoot(const CStrArray& rootFiles,
                                                     std::string_view dn) {
    for (const std::string& path : rootFiles) {
        ByteString root;
        std::string subject;
        if (readCertificate(path, root, subject) == kOk &&
            platform::toLower(subject).starts_with(platform::toLower(dn))) {
            return root;
        }
    }
    return std::nullopt;
}

int CRootCertProcess::InstallRootCert(const CStrArray& rootFiles, std::string& text) {
    WriteClientLog("=== GetRootCert Step1 ===");
    const auto sections = rootSections();

    WriteClientLog("=== GetRootCert Step2 ===");
    std::vector<std::pair<size_t, ByteString>> found;
    std::vector<size_t> missing;
    for (size_t number = 0; number < sections.size(); ++number) {
        if (auto root = findRoot(rootFiles, sections[number].dn)) {
            found.emplace_back(number, std::move(*root));
        } else {
            missing.push_back(number);
        }
    }

    WriteClientLog("=== GetRootCert Step3 ===");
    for (size_t i = 0; i < missing.size(); ++i) {
        ByteString root;
        if (const int result = download(sections[missing[i]], root, text)) {
            WriteClientLog(text);
            return result;
        }
        if (found.empty()) {
            return GetRootCert(text);
        }
        const auto& [number, trusted] = found[std::min(i, found.size() - 1)];
        if (const int result = installIfVouchedFor(root, trusted, missing[i] > number, text)) {
            return result;
        }
    }
    return kOk;
}

int CRootCertProcess::installIfVouchedFor(const ByteString& root, const ByteString& trusted,
                                          bool isNewer, std::string& text) {
    WriteClientLog("=== GetRootCert Step4(CTL) ===");
    bool isListed = false;
    const int checked = context_.run(cltk::operation::kUtilIsTrustCert, [&](CLTK_API_CTX& ctx) {
        isListed = cltk::isTrustedBy(ctx, trusted, root);
    });
    if (const int result =
            explained(checked, "CLTK_UTIL_IsTrustCert()Error. (ErrorCode = %d)", text)) {
        WriteClientLog(text);
        return result;
    }
    if (!isListed) {
        return kOk;
    }
    WriteClientLog("=== InstallRootCert: start ===");
    const int result = ConfirmAndInstallRoots(
        isNewer ? std::vector{root, trusted} : std::vector{trusted, root}, {root}, text);
    WriteClientLog("=== InstallRootCert: End ===");
    return result;
}

std::vector<std::string> CRootCertProcess::caFiles(std::string_view caFolder) {
    return certificateFiles(inDataFolder(caFolder));
}

int CRootCertProcess::FindCACertFile(const std::string& caDn, std::string_view caFolder) {
    for (const std::string& path : caFiles(caFolder)) {
        ByteString certificate;
        std::string subject;
        if (readCertificate(path, certificate, subject) != kOk) {
            break;
        }
        const int compared = context_.run(cltk::operation::kUtilCompareDN, [&](CLTK_API_CTX&) {
            cltk::requireSameDn(subject.c_str(), caDn.c_str());
        });
        if (compared == kOk) {
            return 0;
        }
    }
    return -1;
}

void CRootCertProcess::installCaCert(const Section& section, std::string_view caFolder,
                                     std::string& text) {
    WriteClientLogPair("bsURL", section.url);
    ByteString certificate;
    if (download(section, certificate, text) != kOk) {
        WriteClientLogPair("bsErrMsg", text);
        return;
    }
    std::string path;
    writeCertificate(inDataFolder(caFolder), certificate, path);
    WriteClientLogPair("szProgDir", inDataFolder(caFolder));
    WriteClientLogPair("bsTemp", path);
    writeToStore(certificate);
}

int CRootCertProcess::InstallMyCaCert(std::string_view caFolder, std::string& text) {
    WriteClientLog("=== InstallMyCaCert(IN) : Start ===");
    const auto sections = readSections(cltk::kConfigFileName, "CA_INFO", {8, 14, 20, 26, 27});
    WriteClientLog(
        platform::printfFormat("ArraySection Size = %d", static_cast<int>(sections.size())));
    for (const Section& section : sections) {
        if (FindCACertFile(section.dn, caFolder) != 0) {
            installCaCert(section, caFolder, text);
        }
        WriteClientLogPair("bsDN", section.dn);
    }
    return kOk;
}

int CRootCertProcess::DownloadCACerts(std::string_view caFolder, std::string& text) {
    const std::string folder = inDataFolder(caFolder);
    int written = 0;
    for (const Section& section :
         readSections(cltk::kConfigFileName, "CA_INFO",
                      {9, 10, 11, 12, 15, 16, 17, 18, 21, 22, 23, 24, 28, 29, 30, 31})) {
        ByteString certificate;
        std::string name;
        if (download(section, certificate, text) == kOk &&
            MakeCertFileName(certificate, name) == kOk && !fileExists(inFolder(folder, name)) &&
            writeCertificate(folder, certificate, name) == kOk) {
            ++written;
        }
    }
    return written;
}

}  // namespace keystead
