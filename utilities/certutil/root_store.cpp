#include "utilities/certutil/root_store.h"

#include <openssl/pem.h>
#include <openssl/sha.h>

#include <QMessageBox>
#include <iostream>

#include "common/agent_credentials.h"
#include "common/strings.h"
#include "common/tls_credentials.h"
#include "platform/c_handle.h"
#include "platform/files.h"
#include "platform/gui_thread.h"
#include "platform/settings.h"

namespace certutil {
namespace {

using namespace std::chrono_literals;

constexpr auto kNssLimit = 10s;
constexpr const char* kStoreFileName = "zevra-jxQMCA.crt";

std::string thumbprintOf(const crypto::Certificate& certificate) {
    std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
    unsigned int size = 0;
    X509_digest(certificate.get(), EVP_sha1(), digest.data(), &size);
    return Util::String::ToHex({reinterpret_cast<const char*>(digest.data()), size});
}

/// Chromium reads ~/.pki/nssdb, and newer versions the same below the XDG data home. Each one that
/// exists is written, and the older one is made when neither does.
std::vector<platform::Path> userDatabases(const ProfileOwner& owner) {
    std::vector<platform::Path> found;
    for (const char* place : {".pki/nssdb", ".local/share/pki/nssdb"}) {
        if (platform::isFolder(owner.home / place)) {
            found.push_back(owner.home / place);
        }
    }
    return found;
}

void runAsOwner(const ProfileOwner& owner, std::vector<std::string> arguments) {
    static_cast<void>(platform::runProcess(
        {.arguments = std::move(arguments), .credentials = owner.credentials}, kNssLimit));
}

}  // namespace

CACertEntry builtInEntry() {
    const auto credentials = common::TlsCredentials::load(common::tlsCredentialsFile(),
                                                          common::tlsCredentialsPassword());
    const std::string pem = credentials.rootPem();
    const platform::CHandle<BIO, BIO_free> text(
        BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    crypto::Certificate root(PEM_read_bio_X509(text.get(), nullptr, nullptr, nullptr));
    if (!root) {
        throw std::runtime_error("the agent's credentials hold no root");
    }
    return {"sha256", pem, thumbprintOf(root), "ZEVRA Global Root CA",
            common::kRootCertificateName};
}

void showError(const std::string& caption, const std::string& text) {
    if (platform::canShowWindows()) {
        QMessageBox::critical(nullptr, QString::fromStdString(caption),
                              QString::fromStdString(text));
    } else {
        std::cerr << caption << ": " << text << '\n';
    }
}

bool InstallCACertToRootStore(const CACertEntry& entry) {
    const auto settings = platform::Settings::forMachine();
    const platform::Path folder = settings.path(
        "certutil", "rootFolder", platform::machinePath("/usr/local/share/ca-certificates"));
    if (platform::createFolders(folder)) {
        showError("Error", "인증서 저장소를 열수 없습니다.");
        return false;
    }
    const platform::Path file = folder / kStoreFileName;
    if (platform::readUtf8File(file) == entry.pem) {
        return true;
    }
    const std::string update = settings.path("certutil", "updateProgram", "update-ca-certificates");
    if (platform::writeFile(file, platform::asBytes(entry.pem)) ||
        platform::runProcess({.arguments = {update}}, 60s).exitCode != 0) {
        showError("Error", "인증서를 추가할수 없습니다.");
    }
    return true;
}

bool InstallCACertToUserDatabase(const CACertEntry& entry, const ProfileOwner& owner) {
    auto folders = userDatabases(owner);
    if (folders.empty()) {
        folders.push_back(owner.home / ".pki/nssdb");
        // Made by the user, so that no link in the user's home can send root's writes elsewhere.
        runAsOwner(owner, {"mkdir", "-p", "-m", "0700", folders.back().string()});
        runNssProgram(owner, {"-N", "--empty-password", "-d", "sql:" + folders.back().string()},
                      kNssLimit);
    }
    const CertificateFile file(entry.pem);
    bool stored = true;
    for (const platform::Path& folder : folders) {
        const std::string database = "sql:" + folder.string();
        if (!holdsUnderNickname(owner, database, entry.nickname, entry.pem, kNssLimit)
                 .value_or(false)) {
            stored = runNssProgram(owner,
                                   {"-A", "-n", entry.nickname, "-t", "C,,", "-i",
                                    file.path().string(), "-d", database},
                                   kNssLimit)
                             .exitCode == 0 &&
                     stored;
        }
    }
    return stored;
}

}  // namespace certutil
