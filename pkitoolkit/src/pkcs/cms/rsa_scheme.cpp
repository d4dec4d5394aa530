/*
 * Chooses an RSA signature scheme from a fixed table and signs or verifies digests with it.
 * `named` and `of` both search through `findScheme`, and the entry found passes its combined
 * identifier to the signature engine.
 */
#include "pkitoolkit/src/pkcs/cms/rsa_scheme.h"

#include "pkitoolkit/src/crypto/signature.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "platform/code_page.h"

namespace pkitoolkit::cms {
namespace {

namespace oid = QMPKI::oid;

// Each row holds the combined identifier first and its digest second, the order of the struct's
// fields.
constexpr RsaScheme kSchemes[] = {
    {oid::sha1WithRSAEncryption, oid::id_sha1},
    {oid::sha256WithRSAEncryption, oid::id_sha256},
    {oid::sha384WithRSAEncryption, oid::id_sha384},
    {oid::sha512WithRSAEncryption, oid::id_sha512},
};

enum class Key { Combined, Digest };

// The result refers to a row of the static table, so callers may keep the reference.
const RsaScheme& findScheme(const Logger& log, Key key, const OssEncOID& wanted) {
    for (const RsaScheme& scheme : kSchemes) {
        if ((key == Key::Digest ? scheme.digest : scheme.combined) == wanted) {
            return scheme;
        }
    }
    log.fail<QMPKI::NoSuchAlgorithmException>(
        kNotSupported, "지원하지 않는 알고리즘 OID(%s) 입니다."_ko, wanted.getDotValNotation());
}

}  // namespace

const RsaScheme& RsaScheme::named(const Logger& log, const OssEncOID& algorithm) {
    return of(log, oid::id_sha1, algorithm);
}

const RsaScheme& RsaScheme::of(const Logger& log, const OssEncOID& digest,
                               const OssEncOID& signature) {
    // With rsaEncryption and id_sha256 the digest column leads to the second row; with
    // sha512WithRSAEncryption the fourth is taken, whatever the digest.
    return signature == oid::rsaEncryption ? findScheme(log, Key::Digest, digest)
                                           : findScheme(log, Key::Combined, signature);
}

ByteArray RsaScheme::sign(const ByteArray& digestValue, RSAPrivateKey& key,
                          RSAPublicKey& publicKey) const {
    const std::unique_ptr<Signature> engine(Signature::getInstanceByOID(&combined));
    // The flag goes with `update` being given a finished digest, and `verify` must pass the same
    // one.
    engine->initSign(&key, &publicKey, true);
    engine->update(digestValue);
    ByteArray signature;
    engine->sign(&signature);
    return signature;
}

bool RsaScheme::verify(const ByteArray& digestValue, RSAPublicKey& key,
                       platform::ByteView signature) const {
    const std::unique_ptr<Signature> engine(Signature::getInstanceByOID(&combined));
    engine->initVerify(&key, true);
    engine->update(digestValue);
    return engine->verify(signature.data(), static_cast<int>(signature.size()));
}

}  // namespace pkitoolkit::cms
