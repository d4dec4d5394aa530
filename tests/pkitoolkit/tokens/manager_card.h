// The certificate manager's card functions, kept apart from the toolkit's headers, with which
// they share names.
#pragma once

#include <memory>

#include "platform/bytes.h"

struct CLTK_API_CTX;

namespace test {

/// The manager's API with the card storage library loaded, in a home of its own. Results are the
/// API's codes; kind 1 is the signing pair, 2 the key-management pair.
class ManagerCard {
public:
    ManagerCard();
    ~ManagerCard();
    ManagerCard(const ManagerCard&) = delete;
    ManagerCard& operator=(const ManagerCard&) = delete;

    /// Stores the certificate, and the plain PKCS #8 key under the password as the card's
    /// layout wants it.
    int write(int kind, platform::ByteView certificate, platform::ByteView key,
              const char* password);
    int readCertificate(int kind, platform::Bytes* out);
    /// The plain key, with the identity-check random that the card keeps for it.
    int readKey(int kind, const char* password, platform::Bytes* out);

private:
    struct Home;
    std::unique_ptr<Home> home_;
    CLTK_API_CTX* ctx_ = nullptr;
};

}  // namespace test
