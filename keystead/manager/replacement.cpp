#include "keystead/manager/replacement.h"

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
#include "platform/code_page.h"
#include "platform/files.h"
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
            if (auto certificate = decodeCertificate(encoding)) {
                certificates.push_back(std::move(*certificate));
            }
        }
    }
    return certificates;
}

}  // namespace

bool confirmImport(const std::string& pfxPath, const ByteString& password) {
    std::set<std::string> confirmedFolders;
    for (const kit::Certificate& imported : certificatesOfPfx(pfxPath, password)) {
        std::string caName;
        GetOFromDN(imported.issuerText(), caName);
        const std::string folder = MakeNPKIPath(caName, imported.subjectText(), kMediaHardDisk);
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
    platform::finishInterruptedWrite(path);
    files_ = platform::listFiles(path);

    const platform::Path keyPath = platform::nativePath(folder + "signPri.key");
    if (password.empty() || !platform::isFile(keyPath)) {
        return;
    }
    const auto key = platform::readSecretFile(keyPath);
    const bool opens = key && kit::succeeds([&] { kit::openKeyFile(*key, password); });
    std::erase_if(files_, [&](const platform::Path& file) {
        const std::string name = platform::pathText(file.filename());
        return !opens || !(storage::isCertificateName(name) || storage::isKeyName(name) ||
                           storage::endsWith(name, "capubs"));
    });
}

void SupersededFiles::removeAllBut(const std::vector<std::string>& names) const {
    for (const platform::Path& file : files_) {
        const std::string name = platform::pathText(file.filename());
        if (std::ranges::none_of(names, [&](const std::string& kept) {
                return platform::equalsIgnoringCase(kept, name);
            })) {
            std::error_code ignored;  // A leftover costs nothing; the new pairs are in place.
            std::filesystem::remove(file, ignored);
        }
    }
}

}  // namespace keystead
