// Copying between folders, and PKCS #12 files.
#include <algorithm>
#include <map>
#include <set>

#include "keystead/cltk/pfx.h"
#include "keystead/kit/lists.h"
#include "keystead/storage/first_failure.h"
#include "keystead/storage/pair_files.h"
#include "keystead/storage/storage_wrapper.h"
#include "keystead/storage/target_checks.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"
#include "platform/format.h"

namespace keystead {
namespace {

using namespace storage;

// For each key file that has a certificate among the names, that certificate's name.
std::map<std::string, std::string> certificatesByKey(const std::vector<std::string>& names) {
    std::map<std::string, std::string> found;
    for (const std::string& certificate : names) {
        const auto key =
            std::ranges::find(names, prefixOf(certificate) + "pri.key", platform::toLower);
        if (isCertificateName(certificate) && key != names.end()) {
            found.emplace(*key, certificate);
        }
    }
    return found;
}

bool hasStandardName(std::string_view name) {
    const std::string lowerCase = platform::toLower(name);
    return lowerCase == "signcert.der" || lowerCase == "kmcert.der" || lowerCase == "signpri.key" ||
           lowerCase == "kmpri.key";
}

bool isPairFile(std::string_view name) {
    return isCertificateName(name) || isKeyName(name);
}

}  // namespace

int CStorageWrapper::readPairUnchanged(const cltk::PairPaths& paths, Pair& pair) {
    if (const int result = readKey(paths.key, {}, pair.key)) {
        return noting(result, kKeyNotRead);
    }
    return noting(context_.readCertificate(paths.certificate, pair.certificate), kCertNotRead);
}

int CStorageWrapper::copyPair(const cltk::PairPaths& source, const cltk::PairPaths& target) {
    Pair pair;
    if (const int result = readPairUnchanged(source, pair)) {
        return result;
    }
    return writePair(target, pair.certificate, pair.key, {}).code;
}

int CStorageWrapper::copyFile(const std::string& source, const std::string& target) {
    ByteString content;
    if (isCertificateName(source)) {
        const int result = noting(context_.readCertificate(source, content), kCertNotRead);
        return result != cltk::kOk ? result : writeCertificate(target, content);
    }
    if (const int result = readKey(source, {}, content)) {
        return noting(result, kKeyNotRead);
    }
    return noting(context_.run(cltk::operation::kMediaDiskWritePriKey,
                               [&](CLTK_API_CTX&) {
                                   cltk::writeDiskKey(cltk::kSeed, target.c_str(), "",
                                                      content.view());
                               }),
                  kKeyNotWritten);
}

int CStorageWrapper::CopyDiskCert(const std::string& sourceFolder,
                                  const std::string& targetFolder) {
    auto names = fileNames(sourceFolder);
    if (names.empty()) {
        return reportEmptyFolder();
    }
    std::ranges::reverse(names);
    const auto pairs = certificatesByKey(names);
    std::set<std::string> paired;
    for (const auto& [key, certificate] : pairs) {
        paired.insert(certificate);
    }
    FirstFailure failure(error_);
    for (const std::string& name : names) {
        const std::string source = inFolder(sourceFolder, name);
        const std::string target = inFolder(targetFolder, name);
        if (const auto pair = pairs.find(name); pair != pairs.end()) {
            failure.note(copyPair({inFolder(sourceFolder, pair->second), source},
                                  {inFolder(targetFolder, pair->second), target}));
        } else if (isPairFile(name) && !paired.contains(name)) {
            failure.note(copyFile(source, target));
        }
    }
    return failure.result();
}

int CStorageWrapper::CopyDiskCertByName(const std::string& name, const std::string& sourceFolder,
                                        const std::string& targetName,
                                        const std::string& targetFolder) {
    Pair pair;
    if (const int result = readPairUnchanged(pairWithName(sourceFolder, name), pair)) {
        return result;
    }
    const auto target = pairWithName(targetFolder, targetName);
    if (fileExists(target.certificate)) {
        const auto source = decodeCertificate(pair.certificate);
        if (!source || !confirmCopy(*source, readCertificateFile(target.certificate))) {
            return kNotCopied;
        }
    }
    return writePair(target, pair.certificate, pair.key, {}).code;
}

int CStorageWrapper::ImportPFX(const std::string& path, const ByteString& password) {
    ByteString file;
    if (const int result = context_.run(cltk::operation::kMediaDiskReadFile, [&](CLTK_API_CTX&) {
            file = cltk::readDiskFile(path.c_str());
        })) {
        return noting(result, kPfxNotRead);
    }
    cltk::PfxPairs pairs;
    if (const int result = context_.run(cltk::operation::kPfxImportMultiPair, [&](CLTK_API_CTX&) {
            pairs = cltk::importPfx(password.c_str(), file.view());
        })) {
        return noting(result,
                      result == cltk::kErrWrongPfxPassword ? kWrongPfxPassword : kPfxNotRead);
    }
    const auto certificates = kit::readObjectSet(pairs.certificates.view());
    const auto keys = kit::readObjectSet(pairs.keys.view());
    if (keys.empty()) {
        return noting(cltk::kErrBadPfx, kPfxNotRead);
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        if (const int result = CertPairSave(certificates[i], keys[i], password)) {
            return result;
        }
    }
    return kSuccess;
}

int CStorageWrapper::ImportPFXEx(const std::string& path, const ByteString& password) {
    const int result = ImportPFX(path, password);
    return result == cltk::kErrWrongPfxPassword ? kPasswordRefused : result;
}

int CStorageWrapper::writePfx(const std::string& path, const ByteString& password,
                              const std::vector<ByteString>& certificates,
                              const std::vector<ByteString>& keys) {
    ByteString file;
    int result = context_.run(cltk::operation::kPfxExportMultiPair, [&](CLTK_API_CTX& context) {
        file =
            cltk::exportPfx(context, 0, password.c_str(), kit::makeObjectSet(certificates).view(),
                            kit::makeObjectSet(keys).view());
    });
    if (result == cltk::kOk) {
        result = context_.run(cltk::operation::kMediaDiskWriteFile, [&](CLTK_API_CTX&) {
            cltk::writeDiskFile(path.c_str(), file.view());
        });
    }
    return failingAs(result, kPfxNotWritten);
}

int CStorageWrapper::exportFolder(const std::string& folder, const std::string& path,
                                  const ByteString& password, NameFilter* isExported) {
    auto names = fileNames(folder);
    if (names.empty()) {
        return reportEmptyFolder();
    }
    if (ByteString key;
        const int result = unlockKey(pairWithPrefix(folder, kSigningPrefix).key, password, key)) {
        return result;
    }
    std::erase_if(names, [&](const std::string& name) { return !isExported(name); });
    std::ranges::reverse(names);
    std::vector<ByteString> certificates;
    std::vector<ByteString> keys;
    int last = cltk::kOk;
    bool complete = true;
    for (const std::string& name : names) {
        const std::string file = inFolder(folder, name);
        last = isKeyName(name) ? noting(readKey(file, password, keys.emplace_back()), kKeyNotRead)
                               : noting(context_.readCertificate(file, certificates.emplace_back()),
                                        kCertNotRead);
        complete = complete && last == cltk::kOk;
    }
    if (last != cltk::kOk) {
        return last;
    }
    // With a file missing, a key would be exported beside another's certificate, or not at all.
    return complete ? writePfx(path, password, certificates, keys) : SetDetailError(kPfxNotWritten);
}

int CStorageWrapper::ExportFolderToPFX(const std::string& folder, const std::string& path,
                                       const ByteString& password) {
    return exportFolder(folder, path, password, hasStandardName);
}

int CStorageWrapper::ExportFolderFilesToPFX(const std::string& folder, const std::string& path,
                                            const ByteString& password) {
    return exportFolder(folder, path, password, isPairFile);
}

int CStorageWrapper::ExportToPFX(const std::string& path, const ByteString& password) {
    if (loadResult_ != kSuccess) {
        return loadResult_;
    }
    std::vector<ByteString> certificates = {signing_.certificate, km_.certificate};
    std::vector<ByteString> keys = {signing_.key, km_.key};
    std::erase(certificates, ByteString());
    std::erase(keys, ByteString());
    return writePfx(path, password, certificates, keys);
}

}  // namespace keystead
