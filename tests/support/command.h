#pragma once

#include <string>

// Runs the peers that tests compare with. Command lines go through the shell, in the test's home.
namespace test {

struct CommandResult {
    int status;
    std::string output;  ///< Standard output.
    std::string errors;  ///< Standard error.
};

CommandResult tryShell(const std::string& commandLine);

/// The standard output of a command that must succeed; otherwise throws with its standard error.
std::string shell(const std::string& commandLine);

/// `openssl <arguments>` with the legacy algorithms (SEED, DES, RC2, RC4) switched on.
CommandResult tryOpenssl(const std::string& arguments);
std::string openssl(const std::string& arguments);

/// A self-signed certificate for 127.0.0.1 and its key, made as server.pem and server.key in the
/// working folder, for a local TLS server of a test.
void makeLocalServerCertificate();

/// One shell word.
std::string quote(const std::string& text);

}  // namespace test
