// Small steps that the protocol clients share.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "pkitoolkit/src/asn1/modules/x509_extensions.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/pkcs/common.h"
#include "pkitoolkit/src/x509/certificate.h"

namespace pkitoolkit {

// Logs a toolkit exception behind `label`, and throws it on as a plain `PKIException`.
template <class Body>
decltype(auto) withLoggedFailure(const Logger& log, Body&& body,
                                 const char* label = "PKIException occured ",
                                 Site site = Site::current()) {
    const auto rethrow = [&](const QMPKI::PKIException& failure) {
        log.error(std::string(label) + failure.what(), site);
        throw QMPKI::PKIException(failure);
    };
    return guarded(log, body, rethrow, site);
}

// Replaces what `out` holds, also by nothing. A null `out` is a value that was not asked for.
void deliver(ByteArray* out, platform::ByteView bytes);
void deliver(ByteArray* out, std::string_view text);

// From DN text, as `Util::createName` reads it.
QMPKI::Name nameOf(const char* dn);
QMPKI::GeneralName directoryNameOf(QMPKI::Name name);

// "0x" and the content octets in lower case; and back.
std::string hexTextOf(const OssHugeInt& number);
OssHugeInt numberOfHex(const char* text);

QMPKI::Extension extensionOf(OssEncOID id, platform::ByteView value, bool critical = false);

// Fails as `MessageDigest::getInstanceByOID` does.
ByteArray digestOf(const OssEncOID& algorithm, const ByteArray& data);

QMPKI::X509Certificate decodedCertificate(const ByteArray& der);
ByteArray encodingOf(const QMPKI::X509Certificate& certificate);
RSAPublicKey rsaKeyOf(const QMPKI::X509Certificate& certificate);
RSAPrivateKey decryptedKey(const ByteArray& encryptedKey, const ByteArray& password);

// Whether a CA of `CAList` signed the certificate.
[[nodiscard]] bool hasListedIssuer(const QMPKI::X509Certificate& certificate);

// An algorithm that the toolkit lacks is `NoSuchAlgorithmException` 2005.
[[nodiscard]] bool verifies(RSAPublicKey& key, const OssEncOID& algorithm, const ByteArray& data,
                            const OssBitString& signature);

// How long a server may take over one answer.
std::chrono::seconds serverTimeout();

}  // namespace pkitoolkit
