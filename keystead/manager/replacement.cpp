/*
 * Protects what already lies in a subject's folder when new pairs are to go there. It asks before
 * an import replaces a pair, notes the old files before a write and removes the superseded ones
 * after it, and copies pairs that the given password does not open into a new folder named for the
 * time. For the last two, whether signPri.key opens with the password decides if the old files may
 * go, so both have to look at the folder before the new pairs are written.
 */
#include "keystead/manager/replacement.h"

#include <chrono>
#include <ctime>
#include <set>

#include "keystead/cltk/pfx.h"
#include "keystead/kit/error.h"
#include "keystead/kit/key_file.h"
#include "keystead/kit/lists.h"
#include "keystead/storage/pair_files.h"
#include "keystead/storage/target_checks.h"
#include "keystead/storage/toolkit_context.h"
#include "keystead/support/npki_folders.h"
#include "keystead/support/text_helpers.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/key_files.h"
#include "platform/paths.h"

namespace keystead {
namespace {

// None when the file does not open.
std::vector<kit::Certificate> certificatesOfPfx(const std::string& path,
                                                const ByteString& password) {
    const auto file = platform::readSecretFile(platform::nativePath(path));
    const ToolkitContext context(".");
    cltk::PfxPairs pairs;
    std::vector<kit::Certificate> certificates;
    if (file && context.run(cltk::operation::kPfxImportMultiPair, [&](CLTK_API_CTX&) {
            pairs = cltk::importPfx(password.c_str(), ByteView(*file));
        }) == cltk::kOk) {
        for (const ByteString& encoding : kit::readObjectSet(pairs.certificates.view())) {
            // An encoding that does not decode is passed over, so one bad entry does not hide the
            // others from the question.
            if (auto certificate = decodeCertificate(encoding)) {
                certificates.push_back(std::move(*certificate));
            }
        }
    }
    return certificates;
}

// No larger file holds a pair that the toolkit reads from a disk.
constexpr size_t kLargestPairFile = 1 << 20;

// False for a wrong password and for a file that cannot be read alike, so an unreadable key is
// treated as one that the password does not open.
bool keyOpens(const platform::Path& keyFile, const ByteString& password) {
    const auto key = platform::readSecretFile(keyFile, kLargestPairFile);
    return key && kit::succeeds([&] { kit::openKeyFile(*key, password); });
}

}  // namespace

bool confirmImport(const std::string& pfxPath, const ByteString& password) {
    std::set<std::string> confirmedFolders;
    for (const kit::Certificate& imported : certificatesOfPfx(pfxPath, password)) {
        std::string caName;
        GetOFromDN(imported.issuerText(), caName);
        const std::string folder = MakeNPKIPath(caName, imported.subjectText(), kMediaHardDisk);
        // The folder enters the set below only after a file was found in it. With no signCert.der
        // but a kmCert.der in the way, the signing certificate therefore does not use up the
        // folder's one question, and the km certificate still raises it.
        const std::string file =
            folder + (imported.allowsUsage(kit::kDigitalSignature) ? "signCert.der" : "kmCert.der");
        // Whatever its age or password, the pair in the way is gone once the import has run.
        if (platform::isFile(platform::nativePath(file)) &&
            confirmedFolders.insert(folder).second &&
            !askToReplace(imported, readCertificateFile(file))) {
            return false;
        }
    }
    return true;
}

SupersededFiles::SupersededFiles(const std::string& folder, const ByteString& password) {
    const platform::Path path = platform::nativePath(folder);
    // Comes before the listing, so that files_ names what the folder holds once an interrupted
    // write has been settled.
    platform::finishInterruptedWrite(path);
    files_ = platform::listFiles(path);

    const platform::Path keyPath = platform::nativePath(folder + "signPri.key");
    // Without a password or a signing key there is nothing to test, and each listed file counts as
    // superseded.
    if (password.empty() || !platform::isFile(keyPath)) {
        return;
    }
    const bool opens = keyOpens(keyPath, password);
    // The predicate picks what is spared. When the key does not open, the list ends up empty and
    // removeAllBut() deletes nothing; when it opens, only certificates, keys and names ending in
    // capubs stay listed for removal.
    std::erase_if(files_, [&](const platform::Path& file) {
        const std::string name = platform::pathText(file.filename());
        return !opens || !(storage::isCertificateName(name) || storage::isKeyName(name) ||
                           storage::endsWith(name, "capubs"));
    });
}

void SupersededFiles::removeAllBut(const std::vector<std::string>& names) const {
    for (const platform::Path& file : files_) {
        const std::string name = platform::pathText(file.filename());
        // Case is ignored so that a new signCert.der is not deleted because the listing spells it
        // SIGNCERT.DER. Files that appeared after the constructor ran are not in files_ and stay.
        if (std::ranges::none_of(names, [&](const std::string& kept) {
                return platform::equalsIgnoringCase(kept, name);
            })) {
            std::error_code ignored;  // A leftover costs nothing; the new pairs are in place.
            std::filesystem::remove(file, ignored);
        }
    }
}

// Finds a free name but creates nothing, so another process can take the name before the caller
// creates the folder.
std::optional<std::string> newCopyFolder(const std::string& base) {
    constexpr int kMostCopiesInOneSecond = 100;
    const std::time_t now = std::chrono::system_clock::to_time_t(platform::clock().now());
    tm fields{};
    gmtime_r(&now, &fields);
    // tm counts years from 1900 and months from 0, so tm_year 100 and tm_mon 0 are written as
    // 200001.
    const std::string stamp =
        platform::printfFormat("%04d%02d%02d%02d%02d%02d", fields.tm_year + 1900, fields.tm_mon + 1,
                               fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
    // Number 0 is the bare stamp, followed by -1 up to -99, which makes a hundred names.
    for (int number = 0; number < kMostCopiesInOneSecond; ++number) {
        std::string folder =
            base + "\\" + stamp + (number == 0 ? "" : "-" + std::to_string(number));
        std::error_code unreadable;
        // symlink_status() does not follow links, so a dangling link counts as taken. A path that
        // cannot be examined does not yield not_found and is passed over too.
        if (std::filesystem::symlink_status(platform::nativePath(folder), unreadable).type() ==
            std::filesystem::file_type::not_found) {
            return folder;
        }
    }
    return std::nullopt;
}

bool keepPairsThatDoNotOpen(const std::string& folder, const ByteString& password, ByteView types,
                            const std::string& backupFolder) {
    const platform::Path path = platform::nativePath(folder);
    platform::finishInterruptedWrite(path);
    const platform::Path keyPath = platform::nativePath(storage::inFolder(folder, "signPri.key"));
    // Nothing needs protecting here, so the caller may write at once. True means "go ahead", not
    // that a copy was made.
    if (!platform::isFile(keyPath) || keyOpens(keyPath, password)) {
        return true;
    }

    std::vector<std::string> replaced;
    // The type "sign" gives signCert.der and signPri.key. With no types the list stays empty,
    // nothing is copied and the result is true.
    for (const ByteString& type :
         types.empty() ? std::vector<ByteString>() : kit::readObjectSet(types)) {
        replaced.push_back(type.str() + "Cert.der");
        replaced.push_back(type.str() + "Pri.key");
    }
    // Names out of the listing stay in the folder, whatever type names the authority chose.
    std::vector<std::pair<platform::Path, platform::SecretBytes>> kept;
    for (const platform::Path& file : platform::listFiles(path)) {
        const std::string name = platform::pathText(file.filename());
        if (std::ranges::none_of(replaced, [&](const std::string& replacedName) {
                return platform::equalsIgnoringCase(replacedName, name);
            })) {
            continue;
        }
        // All contents are read before a copy folder is chosen, so a file that cannot be read
        // gives false without leaving half a copy behind.
        auto content = platform::readSecretFile(file, kLargestPairFile);
        if (!content) {
            return false;
        }
        kept.emplace_back(file.filename(), std::move(*content));
    }
    if (kept.empty()) {
        return true;
    }
    const auto copyFolder = newCopyFolder(backupFolder);
    if (!copyFolder) {
        return false;
    }
    const platform::Path copyPath = platform::nativePath(*copyFolder);
    std::vector<platform::KeyFile> files;
    for (const auto& [name, content] : kept) {
        files.push_back({copyPath / name, content});
    }
    return !platform::writeKeyFiles(files);
}

}  // namespace keystead
