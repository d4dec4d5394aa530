/*
 * Runs shell commands for tests and collects their output through files in a temporary folder. The
 * try variants return the status, while shell() and openssl() throw unless it is 0.
 */
#include "tests/support/command.h"

#include <sys/wait.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/support/files.h"
#include "tests/support/locations.h"
#include "tests/support/temp_home.h"

namespace test {
namespace {

std::string opensslCommand(const std::string& arguments) {
    // An export also reaches later openssl calls in the same command line.
    return "export OPENSSL_CONF=" + quote(sourceDir() / "tests/support/openssl.cnf") +
           "; openssl " + arguments;
}

}  // namespace

CommandResult tryShell(const std::string& commandLine) {
    const TempFolder streams;
    const auto output = streams.path() / "output";
    const auto errors = streams.path() / "errors";
    // The brackets redirect the whole line, not just its last command, and the line break keeps a
    // trailing comment from hiding the closing one.
    const auto redirected =
        "(" + commandLine + "\n) </dev/null >" + quote(output) + " 2>" + quote(errors);
    const int status = std::system(redirected.c_str());
    // A shell ended by a signal gives -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(output), readText(errors)};
}

std::string shell(const std::string& commandLine) {
    auto result = tryShell(commandLine);
    if (result.status != 0) {
        throw std::runtime_error(commandLine + "\n" + result.errors);
    }
    return std::move(result.output);
}

CommandResult tryOpenssl(const std::string& arguments) {
    return tryShell(opensslCommand(arguments));
}

std::string openssl(const std::string& arguments) {
    return shell(opensslCommand(arguments));
}

void makeLocalServerCertificate() {
    openssl(
        "req -x509 -newkey ed25519 -nodes -keyout server.key -out server.pem -subj /CN=test "
        "-addext subjectAltName=IP:127.0.0.1");
}

std::string quote(const std::string& text) {
    std::string word = "'";
    for (const char c : text) {
        // Single quotes cannot hold one of their own, so it's becomes 'it'\''s'.
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return word + "'";
}

}  // namespace test
