#include "keystead/manager/replacement.h"

#include <set>

#include "keystead/cltk/pfx.h"
#include "keystead/kit/error.h"
#include "keystead/kit/key_file.h"
#include "keystead/kit/lists.h"
#include "keystead/kit/text.h"
#include "keystead/storage/toolkit_context.h"
#include "keystead/support/npki_folders.h"
#include "keystead/support/text_helpers.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/key_files.h"
#include "platform/paths.h"

namespace keystead {
namespace {

std::string validityText(const std::optional<kit::Certificate>& certificate) {
    const auto text = [](int64_t time) { return kit::localTimeText(time, "%Y-%m-%d %H:%M:%S"); };
    return certificate ? text(certificate->notBefore()) + " - " + text(certificate->notAfter())
                       : " - ";
}

bool askToReplace(const kit::Certificate& source, const std::optional<kit::Certificate>& stored) {
    return userInterface().ask(
        "주의"_ko,
        platform::format(
            "복사하고자 하는 인증서가 선택한 저장매체에 존재합니다.그래도 진행하시겠습니까?\n\r\n"
            "          선택한 인증서 유효기간 : %s \n\r\n"
            "저장할 위치의 인증서 유효기간 : %s"_ko,
            validityText(source), validityText(stored)));
}

// None when the file does not open.
std::vector<kit::Certificate> certificatesOfPfx(const std::string& path,
                                                const ByteString& password) {
    const auto file = platform::readSecretFile(platform::nativePath(path));
    const ToolkitContext context(".");
    cltk::Output set;
    cltk::Output keys;
    cltk::Output caCertificates;
    std::vector<kit::Certificate> certificates;
    if (file && CLTK_PFX_ImportMultiPair(context, password.c_str(), cltk::Input(*file), &set, &keys,
                                         &caCertificates) == cltk::kOk) {
        for (const ByteString& encoding : kit::readObjectSet(set.view())) {
            if (auto certificate = decodeCertificate(encoding)) {
                certificates.push_back(std::move(*certificate));
            }
        }
    }
    return certificates;
}

bool endsWithAny(std::string_view name, std::initializer_list<std::string_view> endings) {
    return std::ranges::any_of(endings, [&](auto ending) { return name.ends_with(ending); });
}

}  // namespace

std::optional<kit::Certificate> decodeCertificate(ByteView encoding) {
    try {
        return kit::Certificate(encoding);
    } catch (const kit::Error&) {
        return std::nullopt;
    }
}

std::optional<kit::Certificate> readCertificateFile(const std::string& path) {
    const auto file = platform::readFile(platform::nativePath(path));
    return file ? decodeCertificate(*file) : std::nullopt;
}

bool confirmCopy(const kit::Certificate& source, const std::optional<kit::Certificate>& stored) {
    if (!stored || source.notBefore() >= stored->notBefore()) {
        return askToReplace(source, stored);
    }
    userInterface().warn(
        "주의"_ko,
        platform::format(
            "복사하고자 하는 인증서의 유효기간이 선택한 저장매체의 인증서 보다 이전입니다.\n\r\n"
            "          선택한 인증서 유효기간 : %s\n\r\n"
            "저장할 위치의 인증서 유효기간 : %s"_ko,
            validityText(source), validityText(stored)));
    return false;
}

bool confirmImport(const std::string& pfxPath, const ByteString& password) {
    std::set<std::string> confirmedFolders;
    for (const kit::Certificate& imported : certificatesOfPfx(pfxPath, password)) {
        std::string caName;
        GetOFromDN(imported.issuerText(), caName);
        const std::string folder = MakeNPKIPath(caName, imported.subjectText(), kMediaHardDisk);
        const auto stored = readCertificateFile(
            folder +
            (imported.allowsUsage(kit::kDigitalSignature) ? "signCert.der" : "kmCert.der"));
        if (stored && stored->notBefore() > imported.notBefore() &&
            confirmedFolders.insert(folder).second && !askToReplace(imported, stored)) {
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
        const std::string name = platform::toLower(platform::pathText(file.filename()));
        return !opens || !endsWithAny(name, {"der", "key", "capubs"});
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
