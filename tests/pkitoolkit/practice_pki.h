// A practice authority that the toolkit trusts.
#pragma once

#include <initializer_list>

#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "tests/support/practice_authority.h"

namespace test {

/// A certificate and its key, as bytes and as the toolkit's objects.
struct Holder {
    explicit Holder(const PracticeAuthority::Pair& pair);

    ByteArray der;
    ByteArray keyInfo;  ///< An unencrypted PrivateKeyInfo.
    QMPKI::X509Certificate certificate;
    RSAPrivateKey key;
    RSAPublicKey publicKey;
};

QMPKI::X509Certificate certificateOf(platform::ByteView der);

/// The SEQUENCE OF these certificates.
ByteArray bundleOf(std::initializer_list<platform::ByteView> certificates);

/// While it lives, the CA list holds the authority's root and CA, and its policy is allowed.
/// Afterwards the list is empty and the settings of validation are the defaults.
class PracticePki : public PracticeAuthority {
public:
    PracticePki();
    ~PracticePki();

    /// All holders share one key; `Holder(issuePairs().sign)` has its own, and identity data.
    Holder issue(const Arguments& arguments = {}) {
        return Holder(PracticeAuthority::issue(arguments));
    }
};

}  // namespace test
