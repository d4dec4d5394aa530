/*
 * Turns toolkit calls that fill an out-parameter into functions that return the value, so that
 * protocol code can chain them, as the OCSP engine does with `rsaKeyOf(decodedCertificate(...))`.
 * The functions share no state. Toolkit exceptions pass through to the caller, except in
 * `hasListedIssuer`, which answers false for them.
 */
#include "pkitoolkit/src/service/common.h"

#include <algorithm>
#include <memory>

#include "pkitoolkit/src/crypto/key_file.h"
#include "pkitoolkit/src/crypto/message_digest.h"
#include "pkitoolkit/src/crypto/signature.h"
#include "pkitoolkit/src/util/util.h"
#include "pkitoolkit/src/x509/signed_object.h"
#include "platform/settings.h"

namespace pkitoolkit {
namespace {

constexpr int64_t kDefaultTimeoutSeconds = 30;
constexpr int64_t kLongestTimeoutSeconds = 3600;

}  // namespace

void deliver(ByteArray* out, platform::ByteView bytes) {
    if (out != nullptr) {
        out->assign(bytes);
    }
}

void deliver(ByteArray* out, std::string_view text) {
    deliver(out, platform::asBytes(text));
}

QMPKI::Name nameOf(const char* dn) {
    QMPKI::Name name;
    Util::createName(dn, &name);
    return name;
}

QMPKI::GeneralName directoryNameOf(QMPKI::Name name) {
    QMPKI::GeneralName general;
    general.set_directoryName(std::move(name));
    return general;
}

std::string hexTextOf(const OssHugeInt& number) {
    ByteArray text;
    Util::HugeIntToHexString(&number, &text);
    // The returned string is built from the characters before `text` is destroyed.
    return text.c_str();
}

OssHugeInt numberOfHex(const char* text) {
    OssHugeInt number;
    Util::HexStringToHugeInt(text, &number);
    return number;
}

QMPKI::Extension extensionOf(OssEncOID id, platform::ByteView value, bool critical) {
    QMPKI::Extension extension(std::move(id), value);
    // Left unset when false, because DER omits a field that equals its default, and `critical`
    // defaults to false.
    if (critical) {
        extension.set_critical(1);
    }
    return extension;
}

ByteArray digestOf(const OssEncOID& algorithm, const ByteArray& data) {
    // The factory hands out a raw pointer that the caller owns, so it goes straight into a
    // `unique_ptr` and is freed even if `digest` throws.
    const std::unique_ptr<MessageDigest> engine(
        MessageDigest::getInstanceByOID(algorithm.getDotValNotation().c_str()));
    ByteArray digest;
    engine->digest(data, &digest);
    return digest;
}

QMPKI::X509Certificate decodedCertificate(const ByteArray& der) {
    QMPKI::X509Certificate certificate;
    certificate.decode(der);
    return certificate;
}

ByteArray encodingOf(const QMPKI::X509Certificate& certificate) {
    ByteArray der;
    certificate.getEncoded(&der);
    return der;
}

RSAPublicKey rsaKeyOf(const QMPKI::X509Certificate& certificate) {
    RSAPublicKey key;
    certificate.getSubjectPublicKey(&key);
    return key;
}

RSAPrivateKey decryptedKey(const ByteArray& encryptedKey, const ByteArray& password) {
    return openKeyFile<RSAPrivateKey>(encryptedKey, password);
}

bool hasListedIssuer(const QMPKI::X509Certificate& certificate) {
    try {
        return certificate.validateChain();
    } catch (const QMPKI::PKIException&) {
        // A check that breaks off counts as no listed issuer, so the caller cannot tell it from a
        // plain refusal.
        return false;
    }
}

bool verifies(RSAPublicKey& key, const OssEncOID& algorithm, const ByteArray& data,
              const OssBitString& signature) {
    const std::unique_ptr<Signature> engine(Signature::getInstanceByOID(&algorithm));
    const ByteArray value(signatureBytes(signature));
    // The key must be set before data is added, and `verify` comes last since it judges all that
    // `update` was given.
    engine->initVerify(&key);
    engine->update(data);
    return engine->verify(&value);
}

std::chrono::seconds serverTimeout() {
    const int64_t seconds =
        platform::Settings::forUser().number("PkiToolkit", "Timeout", kDefaultTimeoutSeconds);
    // A setting of 0 or below becomes 1 second and one of 7200 becomes 3600, so a wait is neither
    // empty nor endless.
    return std::chrono::seconds(std::clamp<int64_t>(seconds, 1, kLongestTimeoutSeconds));
}

}  // namespace pkitoolkit
