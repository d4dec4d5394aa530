// jxQMSetup [/dir <folder>]
//
// Makes whichever of the agent's credentials are missing, in the folder or else where the agent
// looks for them. It never replaces a key. The public halves, the root certificate and the
// channel's public key, are written to the folder or else to the user's data folder.

#include <functional>
#include <iostream>

#include "common/agent_credentials.h"
#include "common/agent_key_blob.h"
#include "common/command_line.h"
#include "common/tls_credentials.h"
#include "platform/files.h"
#include "platform/key_files.h"
#include "utilities/setup/local_authority.h"

namespace {

using platform::Path;

void check(std::error_code error, const Path& file) {
    if (error) {
        throw std::system_error(error, "cannot write " + file.string());
    }
}

void makeIfMissing(const Path& file, const std::function<platform::SecretBytes()>& make) {
    if (!std::filesystem::exists(file)) {
        check(platform::writeKeyFile(file, make()), file);
        std::cout << "Made " << file.string() << '\n';
    }
}

void publish(const Path& file, const std::string& pem) {
    if (platform::readUtf8File(file) != pem) {
        check(platform::writeFile(file, platform::asBytes(pem)), file);
        std::cout << "Made " << file.string() << '\n';
    }
}

void setUpTls(const Path& file, const Path& publicFolder) {
    const platform::SecretString password = common::tlsCredentialsPassword();
    makeIfMissing(file, [&] { return setup::makeTlsCredentials(password); });
    publish(publicFolder / common::kRootCertificateName,
            common::TlsCredentials::load(file, password).rootPem());
}

void setUpChannelKey(const Path& file, const Path& publicFolder) {
    makeIfMissing(file, common::AgentKeyBlob::generate);
    const auto record = platform::readSecretFile(file, common::AgentKeyBlob::kSize);
    const crypto::Key key = record ? common::AgentKeyBlob::unwrap(*record) : nullptr;
    if (!key) {
        throw std::runtime_error(file.string() + " holds no channel key");
    }
    publish(publicFolder / common::kAgentPublicKeyName, crypto::publicKeyPem(*key));
}

void setUp(const Path& chosen) {
    const bool forUser = chosen.empty();
    const Path folder = forUser ? platform::dataFolder() : std::filesystem::absolute(chosen);
    check(forUser ? platform::createPrivateFolders(folder) : platform::createFolders(folder),
          folder);
    setUpTls(forUser ? common::tlsCredentialsFile() : folder / common::kTlsCredentialsName, folder);
    setUpChannelKey(forUser ? common::agentKeyBlobFile() : folder / common::kAgentKeyBlobName,
                    folder);
}

}  // namespace

int main(int argc, char** argv) {
    const auto line = Util::CmdLine::Parse({argv, argv + argc});
    const std::string folder = line.GetValueOrEmpty("/dir");
    if (argc != (folder.empty() ? 1 : 3)) {
        std::cerr << "Usage: jxQMSetup [/dir <folder>]\n";
        return 2;
    }
    try {
        setUp(folder);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "jxQMSetup: " << error.what() << '\n';
        return 1;
    }
}
