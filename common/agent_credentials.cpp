/*
 * Picks the credential files by testing the disk at the time of the call, so a file that appears
 * later can change the answer. The password comes from the settings, without such a test.
 */
#include "common/agent_credentials.h"

#include "platform/files.h"
#include "platform/settings.h"

namespace common {
namespace {

constexpr const char* kSection = "agent";
constexpr const char* kDefaultTlsPassword = "Qz7#mLw2@vRb";

platform::Path locate(const char* setting, const char* name) {
    const platform::Path own = platform::dataFolder() / name;
    const platform::Path machines = platform::systemFolder() / name;
    const bool useMachines = !platform::isFile(own) && platform::isFile(machines);
    // The path found above is only the fallback, and a path from the setting is not tested here.
    return platform::Settings::forUser().path(kSection, setting, useMachines ? machines : own);
}

}  // namespace

platform::Path tlsCredentialsFile() {
    return locate("tlsCredentials", kTlsCredentialsName);
}

platform::SecretString tlsCredentialsPassword() {
    return {platform::Settings::forUser().text(kSection, "tlsPassword", kDefaultTlsPassword)};
}

platform::Path agentKeyBlobFile() {
    return locate("agentKeyBlob", kAgentKeyBlobName);
}

}  // namespace common
