// A session on the practice token, logged in as its user, for the tests of keys on a token.
#pragma once

#include <string>

#include "pkitoolkit/src/pkcs/pkcs11/cryptoki_util.h"
#include "tests/support/files.h"
#include "tests/support/soft_token.h"
#include "tests/support/temp_home.h"

namespace test {

/// Loads the forwarding module under an empty driver list, opens a session on the first token and
/// logs in with the user's PIN. Make the `SoftToken` first.
inline void logInToSoftToken(CryptokiUtil& util) {
    writeFile(home() / "etc/zevra/npki_pkcs11.cnf", "[PKCS#11.Driver]\nDriver=\n");
    const std::string driver = SoftToken::driver();
    util.loadTokenDriver(driver.c_str(), driver.size(), false);
    util.initialize();
    util.openSession(0, false);
    util.login(SoftToken::kPin, true);
}

}  // namespace test
