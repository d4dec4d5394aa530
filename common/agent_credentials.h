// Where the agent's credentials lie. Each is the file that a setting names, else the user's own,
// else the machine's, else the place where the user's own would be.
#pragma once

#include "platform/folders.h"
#include "platform/secret.h"

namespace common {

inline constexpr const char* kTlsCredentialsName = "jxQMServer.p12";
inline constexpr const char* kRootCertificateName = "jxQMCA.crt";
inline constexpr const char* kAgentKeyBlobName = "AgentKeyBlob.bin";
inline constexpr const char* kAgentPublicKeyName = "AgentKey.pem";

platform::Path tlsCredentialsFile();
platform::SecretString tlsCredentialsPassword();
platform::Path agentKeyBlobFile();

}  // namespace common
