#include "utilities/certutil/nss_user.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>

#include "common/accounts.h"

namespace certutil {
namespace {

std::optional<uid_t> sudoCaller() {
    for (const char* name : {"SUDO_UID", "PKEXEC_UID"}) {
        if (const char* value = std::getenv(name); value && *value) {
            return static_cast<uid_t>(std::strtoul(value, nullptr, 10));
        }
    }
    return std::nullopt;
}

/// Another user's choice of folder is not known here: theirs is taken to be the usual one.
platform::Path ownConfigFolder() {
    const char* chosen = platform::relocatedRoot() ? nullptr : secure_getenv("XDG_CONFIG_HOME");
    return chosen && chosen[0] == '/' ? platform::Path(chosen) : platform::homeFolder() / ".config";
}

}  // namespace

ProfileOwner invokingUser() {
    const uid_t self = getuid();
    const uid_t user = self == 0 ? sudoCaller().value_or(0) : self;
    const auto account = Util::Account::Find(user);
    if (user == self || !account) {
        return {account ? account->name : "", platform::homeFolder(), ownConfigFolder(),
                std::nullopt};
    }
    return {account->name, account->home, platform::Path(account->home) / ".config",
            account->credentials};
}

platform::ProcessResult runNssProgram(const ProfileOwner& owner, std::vector<std::string> arguments,
                                      std::chrono::milliseconds limit) {
    arguments.insert(arguments.begin(), "certutil");
    std::optional<std::vector<std::string>> environment;
    if (owner.credentials) {
        environment = std::vector<std::string>{"HOME=" + owner.home.string(),
                                               "PATH=/usr/local/bin:/usr/bin:/bin"};
    }
    return platform::runProcess({.arguments = std::move(arguments),
                                 .environment = std::move(environment),
                                 .credentials = owner.credentials},
                                limit);
}

std::optional<bool> holdsUnderNickname(const ProfileOwner& owner, const std::string& database,
                                       const std::string& nickname, const std::string& pem,
                                       std::chrono::milliseconds limit) {
    const auto withoutBlanks = [](std::string_view text) {
        std::string kept;
        for (const char c : text) {
            if (c != '\n' && c != '\r' && c != ' ') {
                kept += c;
            }
        }
        return kept;
    };
    const auto listed = runNssProgram(owner, {"-L", "-d", database, "-n", nickname, "-a"}, limit);
    if (listed.exitCode != 0) {
        return std::nullopt;
    }
    return withoutBlanks(listed.output).find(withoutBlanks(pem)) != std::string::npos;
}

CertificateFile::CertificateFile(const std::string& pem) {
    std::string name = (std::filesystem::temp_directory_path() / "jxQMCA-XXXXXX").string();
    const int file = mkstemp(name.data());
    if (file >= 0) {
        // The certificate is public; NSS may run as another user and must read it.
        fchmod(file, 0644);
        close(file);
        path_ = name;
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << pem;
    }
}

CertificateFile::~CertificateFile() {
    std::error_code ignored;
    if (!path_.empty()) {
        std::filesystem::remove(path_, ignored);
    }
}

}  // namespace certutil
