#include "keystead/kit/identity.h"

#include <openssl/x509v3.h>

#include "keystead/kit/asn1.h"
#include "keystead/kit/der.h"

namespace keystead::kit {
namespace {

Vid readVid(ByteView encoding) {
    const auto fields = der::readFields(encoding, 2, 2);
    return {digestByOid(der::readAlgorithm(fields[0]).oid),
            der::readOctetString(der::readExplicit(0, fields[1]))};
}

// IdentifyData ::= SEQUENCE { realName, userInfo SEQUENCE OF AttributeTypeAndValue OPTIONAL }
std::optional<Vid> vidOfIdentifyData(ByteView encoding) {
    const auto fields = der::readFields(encoding, 1, 2);
    if (fields.size() == 1) {
        return std::nullopt;
    }
    for (const ByteString& entry : der::readSequence(fields[1])) {
        const auto typeAndValue = der::readFields(entry, 2, 2);
        if (der::readOid(typeAndValue[0]) == oids::kVid) {
            return readVid(typeAndValue[1]);
        }
    }
    return std::nullopt;
}

}  // namespace

Vid Vid::compute(Digest digest, std::string_view idn, ByteView random) {
    const ByteString hashContent = der::sequence(
        {der::value(der::kPrintableString, platform::asBytes(idn)), der::bitString(random)});
    return {digest, kit::digest(digest, kit::digest(digest, hashContent))};
}

ByteString Vid::encoding() const {
    return der::sequence(
        {der::algorithm(digestOid(digest)), der::explicitTag(0, der::octetString(value))});
}

bool Vid::matches(std::string_view idn, ByteView random) const {
    return platform::equalInConstantTime(value, compute(digest, idn, random).value);
}

std::optional<Vid> findVid(const Certificate& certificate) {
    const auto extension = certificate.extension(oids::kSubjectAltName);
    if (!extension) {
        return std::nullopt;
    }
    const auto names = asn1::decode<GENERAL_NAMES>(ASN1_ITEM_rptr(GENERAL_NAMES), *extension);
    for (const GENERAL_NAME* name : asn1::elements<GENERAL_NAME>(names.get())) {
        if (name->type == GEN_OTHERNAME &&
            asn1::oidOf(name->d.otherName->type_id) == oids::kIdentifyData) {
            return vidOfIdentifyData(asn1::encode(name->d.otherName->value));
        }
    }
    return std::nullopt;
}

std::optional<ByteString> identityRandom(const PrivateKey& key) {
    for (const der::Attribute& attribute : key.attributes()) {
        if (attribute.oid == oids::kRandomNumber) {
            require(!attribute.values.empty(), "the random attribute has no value");
            return der::readBitString(attribute.values.front());
        }
    }
    return std::nullopt;
}

PrivateKey withIdentityRandom(const PrivateKey& key, ByteView random) {
    return key.withAttribute(oids::kRandomNumber, der::bitString(random));
}

}  // namespace keystead::kit
