#pragma once

#include "keystead/kit/key_file.h"
#include "tests/support/files.h"
#include "tests/support/practice_authority.h"

namespace test {

inline constexpr const char* kInvoicerPassword = "Practice#2468";

/// A subscriber of a practice authority, with a signing pair on the hard disk.
inline PracticeAuthority::Subscriber plantInvoicer() {
    namespace kit = keystead::kit;
    auto subscriber = PracticeAuthority().issuePairs({{"name", "Kim"}, {"idn", "1234567890"}});
    const auto folder = home() / "home/NPKI/Quillmark/User" / subscriber.subject;
    writeFile(folder / "signCert.der", subscriber.sign.certificate);
    writeFile(folder / "signPri.key",
              kit::makeKeyFile(kit::PrivateKey(subscriber.sign.key),
                               platform::asBytes(kInvoicerPassword), kit::Cipher::Seed)
                  .view());
    return subscriber;
}

}  // namespace test
