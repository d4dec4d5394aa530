// Whose certificate databases the utility writes, and how NSS's certutil is run for them. Run by
// root, as from an installer under sudo, it works for the user who called sudo and runs certutil
// as that user, so that the databases keep their owner.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/process.h"

namespace certutil {

struct ProfileOwner {
    std::string name;
    platform::Path home;
    /// The XDG configuration folder, where a new Firefox keeps its profiles.
    platform::Path config;
    /// Empty when the utility runs as this user already.
    std::optional<platform::Credentials> credentials;
};

ProfileOwner invokingUser();

/// `certutil` with these arguments, as the owner. No shell sees them.
platform::ProcessResult runNssProgram(const ProfileOwner& owner, std::vector<std::string> arguments,
                                      std::chrono::milliseconds limit);

/// Whether the NSS database ("sql:" or "dbm:" and the folder) holds the certificate given as PEM
/// under that nickname. Nothing when no certificate answers to the nickname there.
std::optional<bool> holdsUnderNickname(const ProfileOwner& owner, const std::string& database,
                                       const std::string& nickname, const std::string& pem,
                                       std::chrono::milliseconds limit);

/// The certificate as a file that NSS can read, removed with the object.
class CertificateFile {
public:
    explicit CertificateFile(const std::string& pem);
    ~CertificateFile();
    CertificateFile(const CertificateFile&) = delete;
    CertificateFile& operator=(const CertificateFile&) = delete;

    [[nodiscard]] const platform::Path& path() const { return path_; }

private:
    platform::Path path_;
};

}  // namespace certutil
