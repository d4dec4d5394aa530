#include "pkitoolkit/src/x509/signed_object.h"

#include <optional>

#include "pkitoolkit/src/asn1/runtime/codec.h"
#include "pkitoolkit/src/asn1/runtime/reader.h"
#include "pkitoolkit/src/crypto/ec_domain.h"
#include "pkitoolkit/src/crypto/ecdsa_keys.h"
#include "pkitoolkit/src/crypto/ecdsa_signature.h"
#include "pkitoolkit/src/util/guards.h"
#include "pkitoolkit/src/util/util.h"
#include "platform/code_page.h"
#include "platform/paths.h"

namespace pkitoolkit {
namespace {

const char* orEmpty(const char* text) {
    return text != nullptr ? text : "";
}

// Nothing unless `signature` is the DER of two numbers that fit the key's curve.
std::optional<ByteArray> rawEcdsaValue(const ByteArray& signature, ECDSAPublicKey& key) {
    try {
        ECDSASignature converter;
        ByteArray canonical;
        converter.decode(signature);
        converter.encode(&canonical);
        if (canonical != signature) {
            return std::nullopt;
        }
        ByteArray raw;
        converter.getSign(&raw, fieldSizeOf(key.getRawECDSAPublicKey()->curve));
        return raw;
    } catch (const QMPKI::PKIException&) {
        return std::nullopt;
    }
}

}  // namespace

std::vector<platform::ByteView> elementsOf(platform::ByteView der) {
    std::vector<platform::ByteView> elements;
    try {
        const asn1::Element outer = asn1::Reader(der, true).read();
        for (asn1::Reader reader(outer.contents, true); outer.constructed && !reader.atEnd();) {
            elements.push_back(reader.read().whole);
        }
    } catch (const asn1::Failure&) {
        elements.clear();
    }
    return elements;
}

platform::ByteView signatureBytes(const OssBitString& signature) {
    return signature.bytes().first(signature.length() / 8);
}

RSAPublicKey publicKeyOf(const RSAPrivateKey& key) {
    ByteArray modulus;
    ByteArray exponent;
    key.getModulus(&modulus);
    key.getPublicExponent(&exponent);
    RSAPublicKey publicKey;
    publicKey.setPublicKey(modulus, exponent);
    publicKey.fromRaw();
    return publicKey;
}

bool isValidSignature(const Logger& log, const OssEncOID& algorithm, PublicKey& key,
                      const ByteArray& data, const OssBitString& signature, Site site) {
    const pki_algorithm_info* row = Util::find_algorithm_info_by_oid(&algorithm);
    if (row == nullptr) {
        log.fail<QMPKI::NoSuchAlgorithmException>(
            {kUnknownAlgorithm, site}, "Signature Algorithm(%s)을 찾을 수가 없습니다."_ko,
            algorithm.getDotValNotation());
    }
    const std::string name = platform::printfFormat("%s/%s/PKCS15", orEmpty(row->keyAlgorithm),
                                                    orEmpty(row->hashAlgorithm));
    const std::unique_ptr<Signature> engine(Signature::getInstance(name.c_str()));

    ByteArray value(signatureBytes(signature));
    if (auto* ecdsaKey = dynamic_cast<ECDSAPublicKey*>(&key)) {
        value = rawEcdsaValue(value, *ecdsaKey).value_or(value);
    }
    engine->initVerify(&key, false);
    engine->update(data);
    const auto verify = [&] { return engine->verify(&value); };
    return withPlainFailure(log, verify, site);
}

ByteArray makeSignature(const OssEncOID& algorithm, PrivateKey& key, const ByteArray& data) {
    const std::unique_ptr<Signature> engine(Signature::getInstanceByOID(&algorithm));
    // The cryptographic module blinds with the public key, so it must be the signer's own.
    std::optional<RSAPublicKey> publicKey;
    if (const auto* rsaKey = dynamic_cast<const RSAPrivateKey*>(&key)) {
        publicKey = publicKeyOf(*rsaKey);
    }
    engine->initSign(&key, publicKey ? &*publicKey : nullptr, false);
    engine->update(data);
    ByteArray signature;
    engine->sign(&signature);
    if (const auto* ecdsa = dynamic_cast<const ECDSASignature*>(engine.get())) {
        ecdsa->encode(&signature);
    }
    return signature;
}

bool isFitAsFileName(std::string_view dn) {
    return platform::fileNameForDn(dn) == dn && dn.find(':') == dn.npos && dn.find("..") == dn.npos;
}

}  // namespace pkitoolkit
