// Signers and recipients: how a message names their certificates, and their keys.
#pragma once

#include "pkitoolkit/src/asn1/modules/cms.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/x509/certificate.h"

namespace pkitoolkit::cms {

// `byKeyId` for a certificate without a subject key identifier is `NullPointerException` 1008.
QMPKI::SignerIdentifier identifierOf(const Logger& log, const QMPKI::X509Certificate& certificate,
                                     bool byKeyId);
// The subject key identifier, empty without one.
ByteArray keyIdOf(const QMPKI::X509Certificate& certificate);
// Issuers are compared as DN texts, so their string types do not count.
bool identifies(const QMPKI::SignerIdentifier& identifier,
                const QMPKI::X509Certificate& certificate);

// Fails as `PBES::decode` does.
std::unique_ptr<RSAPrivateKey> decryptPrivateKey(const ByteArray& encryptedKey,
                                                 const ByteArray& password);

// rsaEncryption with its NULL parameters.
QMPKI::AlgorithmIdentifier rsaAlgorithm();

}  // namespace pkitoolkit::cms
