#pragma once

#include <string>

#include "platform/folders.h"
#include "tests/support/command.h"
#include "tests/support/files.h"

// Windows programs made by binutils and signed by osslsigncode, in the test's home.
namespace test {

/// Makes <name>.pem and <name>.key.
inline void makeRoot(const std::string& name) {
    openssl("req -x509 -newkey rsa:2048 -nodes -subj /CN=" + name + " -keyout " + name +
            ".key -out " + name + ".pem -addext basicConstraints=CA:true");
}

/// Makes "plain.exe", and the root "root" that the settings trust.
inline void prepareProgram(const std::string& furtherSettings = {}) {
    shell(
        "printf '.globl _start\\n_start: ret\\n.ascii \"PAYLOAD\"\\n' | as --32 -o start.o && "
        "ld -m i386pe -e _start -o plain.exe start.o");
    makeRoot("root");
    writeFile(platform::dataFolder() / "zevra.conf",
              "[Installer]\nTrustedRoots=root.pem\n" + furtherSettings);
}

/// Makes "plain64.exe", a PE32+ program.
inline void preparePe32PlusProgram() {
    shell(
        "printf '.globl _start\\n_start: ret\\n' | as --64 -o start64.o && "
        "ld -m i386pep -e _start -o plain64.exe start64.o");
}

/// The bytes of `program`, signed by a new signer below `root`.
inline std::string signedProgram(const std::string& root = "root",
                                 const std::string& usage = "codeSigning",
                                 const std::string& digest = "sha1",
                                 const std::string& program = "plain.exe") {
    openssl(
        "req -x509 -newkey rsa:2048 -nodes -subj /CN=signer -keyout signer.key -out signer.pem "
        "-CA " +
        root + ".pem -CAkey " + root + ".key -addext extendedKeyUsage=" + usage);
    shell("rm -f signed.exe; osslsigncode sign -certs signer.pem -key signer.key -in " + program +
          " -out signed.exe -h " + digest);
    return readText("signed.exe");
}

}  // namespace test
