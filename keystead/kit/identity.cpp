/*
 * Computes, encodes and finds the VID, a digest that binds a subscriber's number and a random
 * value to a certificate. findVid() takes it from the subject alternative name and
 * identityRandom() takes the random from the private key's attributes; Vid::matches() then
 * recomputes the digest from the number and that random. Two local ASN.1 templates fix the DER
 * forms of the VID and of its input.
 */
#include "keystead/kit/identity.h"

#include <openssl/asn1t.h>
#include <openssl/x509v3.h>

#include "keystead/kit/asn1.h"
#include "keystead/kit/der.h"

namespace keystead::kit {
namespace {

// The template below refers to these members by name and type, so both must change together. The
// value lies inside an EXPLICIT [0] tag, which readVid() removes again.
struct RawVid {
    X509_ALGOR* digest;
    ASN1_OCTET_STRING* value;
};

// What a VID is a digest of.
struct RawVidInput {
    ASN1_PRINTABLESTRING* idn;
    ASN1_BIT_STRING* random;
};

// clang-format off
ASN1_SEQUENCE(RawVid) = {
    ASN1_SIMPLE(RawVid, digest, X509_ALGOR),
    ASN1_EXP(RawVid, value, ASN1_OCTET_STRING, 0),
} ASN1_SEQUENCE_END(RawVid)

ASN1_SEQUENCE(RawVidInput) = {
    ASN1_SIMPLE(RawVidInput, idn, ASN1_PRINTABLESTRING),
    ASN1_SIMPLE(RawVidInput, random, ASN1_BIT_STRING),
} ASN1_SEQUENCE_END(RawVidInput)
    // clang-format on

    Vid readVid(ByteView encoding) {
    const auto fields = der::readFields(encoding, 2, 2);
    return {digestByOid(der::readAlgorithm(fields[0]).oid),
            der::readOctetString(der::readExplicit(0, fields[1]))};
}

// IdentifyData ::= SEQUENCE { realName, userInfo SEQUENCE OF AttributeTypeAndValue OPTIONAL }
std::optional<Vid> vidOfIdentifyData(ByteView encoding) {
    const auto fields = der::readFields(encoding, 1, 2);
    // A single field is the real name alone, so there is no user information to search.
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
    const auto input = asn1::create<RawVidInput>(ASN1_ITEM_rptr(RawVidInput));
    // The subscriber's number and random: their copies are wiped before OpenSSL frees them.
    const struct Wiped {
        // Borrowed, not owned. `wiped` is declared after `input` and so destroyed before it, also
        // when a step below throws; the fields are still allocated when they are wiped.
        RawVidInput* input;
        ~Wiped() {
            asn1::wipe(input->idn);
            asn1::wipe(input->random);
        }
    } wiped{input.get()};
    asn1::setBytes(input->idn, platform::asBytes(idn));
    asn1::setBits(input->random, random);
    const ByteString hashContent = asn1::encode(ASN1_ITEM_rptr(RawVidInput), input.get());
    // The digest is applied twice, first to the DER of number and random, then to the result. The
    // same algorithm serves both rounds and is kept with the value, so that matches() can repeat
    // them.
    return {digest, kit::digest(digest, kit::digest(digest, hashContent))};
}

ByteString Vid::encoding() const {
    const auto vid = asn1::create<RawVid>(ASN1_ITEM_rptr(RawVid));
    check(X509_ALGOR_copy(vid->digest, asn1::algorithm(digestOid(digest)).get()),
          "cannot encode a VID");
    asn1::setBytes(vid->value, value);
    return asn1::encode(ASN1_ITEM_rptr(RawVid), vid.get());
}

bool Vid::matches(std::string_view idn, ByteView random) const {
    // Recomputes with this VID's own digest algorithm; the comparison takes no less time when an
    // early byte differs.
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
            // The first identifyData name decides: if it holds no VID the result is empty, and
            // later names are not tried.
            return vidOfIdentifyData(asn1::encode(name->d.otherName->value));
        }
    }
    return std::nullopt;
}

std::optional<ByteString> identityRandom(const PrivateKey& key) {
    for (const der::Attribute& attribute : key.attributes()) {
        if (attribute.oid == oids::kRandomNumber) {
            // A missing attribute is a normal outcome and gives nullopt, but an attribute without
            // values is an error, and front() needs at least one.
            require(!attribute.values.empty(), "the random attribute has no value");
            return der::readBitString(attribute.values.front());
        }
    }
    return std::nullopt;
}

// Stores the random as a BIT STRING, the form identityRandom() reads back. The result is returned
// as a key of its own; `key` is const here.
PrivateKey withIdentityRandom(const PrivateKey& key, ByteView random) {
    return key.withAttribute(oids::kRandomNumber, asn1::bitString(random));
}

}  // namespace keystead::kit
