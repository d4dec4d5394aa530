// Certificates from the openssl command, and certificates that the toolkit builds for a test.
#pragma once

#include <string>

#include "tests/pkitoolkit/crypto/peer.h"
#include "tests/pkitoolkit/practice_pki.h"

namespace test {

/// A self-signed certificate of the key in "key.der", which is made when there is none. `subject`
/// is as "/C=KR/CN=Kim", and `extensions` are lines of an OpenSSL configuration.
ByteArray selfSigned(const std::string& subject,
                     const std::string& extensions = "basicConstraints=critical,CA:true",
                     const std::string& options = "");

/// The same with the key, for a signing or a key-management certificate. Each has a new key.
Holder holderOf(const std::string& subject, const std::string& keyUsage = "digitalSignature");

/// Complete but for the signature: valid from yesterday to tomorrow, with basic constraints.
QMPKI::X509Certificate draftOf(const char* subject, const char* issuer, PublicKey& key);

/// A CA certificate of these names, for which the key in "key.der" stands at both ends.
ByteArray caCertificate(const char* subject, const char* issuer);

ByteArray encodingOf(const QMPKI::X509Certificate& certificate);
ByteArray withLastBitFlipped(ByteArray der);

/// What `openssl x509 -noout <options>` prints.
std::string opensslX509(const ByteArray& der, const std::string& options);

}  // namespace test
