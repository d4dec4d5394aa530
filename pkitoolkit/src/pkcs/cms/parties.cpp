/*
 * Matches certificates with the identifiers in a message, and supplies the RSA key and algorithm
 * values that go with them. `identifierOf` writes an identifier and `identifies` tests one, and
 * both get the subject key identifier from `keyIdOf`, so the two directions agree.
 */
#include "pkitoolkit/src/pkcs/cms/parties.h"

#include "pkitoolkit/src/crypto/pbes.h"
#include "pkitoolkit/src/pkcs/common.h"
#include "pkitoolkit/src/x509/extensions/key_identifiers.h"
#include "pkitoolkit/src/x509/names.h"

namespace pkitoolkit::cms {

ByteArray keyIdOf(const QMPKI::X509Certificate& certificate) {
    ByteArray keyId;
    if (const auto* extension = certificate.getSubjectKeyID()) {
        extension->getSubjectKeyIdentifier(&keyId);
    }
    return keyId;
}

QMPKI::SignerIdentifier identifierOf(const Logger& log, const QMPKI::X509Certificate& certificate,
                                     bool byKeyId) {
    QMPKI::SignerIdentifier identifier;
    if (!byKeyId) {
        identifier.set_issuerAndSerialNumber(
            {certificate.getIssuerNameToPKIName(), certificate.getSerialNumberToHugeInt()});
        return identifier;
    }
    const ByteArray keyId = keyIdOf(certificate);
    // An absent identifier is caught here, before an empty one could be written that `identifies`
    // would match with no certificate.
    requireGiven(log, keyId.data(), "인증서에 SubjectKeyIdentifier 가 없습니다."_ko);
    identifier.set_subjectKeyIdentifier(keyId.view());
    return identifier;
}

bool identifies(const QMPKI::SignerIdentifier& identifier,
                const QMPKI::X509Certificate& certificate) {
    if (const OssString* keyId = identifier.get_subjectKeyIdentifier()) {
        // Without the test for empty, an empty identifier in a message would match every
        // certificate that has no such extension, as `keyIdOf` gives empty for those.
        return !keyId->empty() && keyId->text() == keyIdOf(certificate).text();
    }
    const QMPKI::IssuerAndSerialNumber& named = *identifier.get_issuerAndSerialNumber();
    // The serial numbers are compared first, so the issuer texts are built only when those agree.
    return named.get_serialNumber() == certificate.getSerialNumberToHugeInt() &&
           PKIName::textOf(named.get_issuer()) == certificate.getIssuerName();
}

std::unique_ptr<RSAPrivateKey> decryptPrivateKey(const ByteArray& encryptedKey,
                                                 const ByteArray& password) {
    PBES keyFile;
    keyFile.setPassword(password);
    keyFile.decode(encryptedKey);
    auto key = std::make_unique<RSAPrivateKey>();
    keyFile.getPriKey(key.get());
    return key;
}

// Parameters are written here, but `requireRsaKeyTransport` compares the identifier alone.
QMPKI::AlgorithmIdentifier rsaAlgorithm() {
    return withNullParameters(QMPKI::oid::rsaEncryption);
}

}  // namespace pkitoolkit::cms
