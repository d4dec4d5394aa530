/*
 * Makes certificates in two ways: the openssl command issues self-signed ones, and the toolkit
 * builds and signs drafts of its own. Both work in the current folder and are tied together by
 * key.der, which is reused when it exists. Making a new key replaces that file, so a certificate
 * belongs to the key that was made last before it.
 */
#include "tests/pkitoolkit/x509/samples.h"

#include "pkitoolkit/src/util/date_time.h"
#include "pkitoolkit/src/x509/extensions/constraints.h"

namespace test {
namespace {

ByteArray sharedKey() {
    return std::filesystem::exists("key.der") ? fileArray("key.der") : opensslRsaKey();
}

QMPKI::DateTime daysFromNow(int days) {
    QMPKI::DateTime time;
    time.getCurrentGMT();
    time.plus(0, 0, days, 0, 0, 0);
    return time;
}

}  // namespace

ByteArray selfSigned(const std::string& subject, const std::string& extensions,
                     const std::string& options) {
    // Called for its effect: the command below needs key.der to exist.
    sharedKey();
    // OpenSSL wants a section for the distinguished name even though -subj supplies the name, so
    // that section stays empty.
    writeFile("request.cnf", "[req]\ndistinguished_name=dn\n[dn]\n[extra]\n" + extensions + "\n");
    return ByteArray(
        openssl("req -x509 -new -key key.der -outform DER -utf8 -config request.cnf "
                "-extensions extra -subj " +
                quote(subject) + " " + options));
}

Holder holderOf(const std::string& subject, const std::string& keyUsage) {
    // Has to come first, as selfSigned signs with whatever key.der holds.
    const ByteArray key = opensslRsaKey();
    return Holder({platform::toBytes(selfSigned(subject, "keyUsage=critical," + keyUsage).view()),
                   platform::toBytes(key.view())});
}

QMPKI::X509Certificate draftOf(const char* subject, const char* issuer, PublicKey& key) {
    QMPKI::X509Certificate draft;
    // X.509 counts versions from zero, so 2 means version 3, which extensions require.
    draft.setVersion(2);
    draft.setSerialNumber("a1");
    draft.setSubjectDN(subject);
    draft.setIssuerName(issuer);
    draft.setNotBefore(daysFromNow(-1));
    draft.setNotAfter(daysFromNow(1));
    draft.setSubjectPublicKey(&key);
    draft.setSignatureAlgorithm(kAlgSha256WithRsa);
    draft.addExtension(PKIBasicConstraints(true, true, 2).toExtension());
    return draft;
}

ByteArray caCertificate(const char* subject, const char* issuer) {
    RSAPrivateKey key;
    RSAPublicKey publicKey;
    key.decode(sharedKey());
    publicKey.decode(publicKeyOf(sharedKey()));
    QMPKI::X509Certificate draft = draftOf(subject, issuer, publicKey);
    // The draft has no signature yet, so the signer's key must be set before it is encoded.
    draft.setSignerKey(&key);
    return encoded(draft);
}

ByteArray encodingOf(const QMPKI::X509Certificate& certificate) {
    ByteArray der;
    certificate.getEncoded(&der);
    return der;
}

// In a certificate or a list the last byte belongs to the signature, so the result still parses
// but no longer verifies. The array must not be empty.
ByteArray withLastBitFlipped(ByteArray der) {
    der.set(der.length() - 1, der.at(der.length() - 1) ^ 1U);
    return der;
}

std::string opensslX509(const ByteArray& der, const std::string& options) {
    return std::string(opensslOn(der, "x509 -inform DER -noout " + options).text());
}

}  // namespace test
