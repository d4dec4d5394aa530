/*
 * Makes and checks the parts of a CMS message that belong to one signer or one recipient. For
 * signing, PendingSigner fixes the signed attributes, and compose puts a finished signature into a
 * SignerInfo. For checking, verifySigner finds the certificate through the index that
 * SignerCertificates keeps, compares the signed attributes with the content and then verifies the
 * signature. For encryption, makeRecipientInfo wraps a content key for a certificate, and
 * SealedContent finds the matching entry and recovers the key.
 */
#include "keystead/kit/cms_parts.h"

#include <openssl/err.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "keystead/kit/asn1.h"
#include "keystead/kit/cms_syntax.h"
#include "keystead/kit/error.h"
#include "keystead/kit/openssl.h"

namespace keystead::kit {
namespace {

[[noreturn]] void failMissingSigner() {
    throw Error("the signer's certificate is missing", Reason::NoSignerCertificate);
}

// Equal for names that X509_NAME_cmp finds equal, as both work on the canonical form. Nothing for
// a name that cannot be hashed.
std::optional<std::string> issuerAndSerialKey(const X509_NAME* issuer, const ASN1_INTEGER* serial) {
    // The flag is needed because a returned hash of 0 does not by itself tell a failure from a
    // value. The error queue is cleared, as this failure is an expected outcome that later OpenSSL
    // calls should not appear to have caused.
    int hashed = 0;
    const unsigned long hash = X509_NAME_hash_ex(issuer, libraryContext(), nullptr, &hashed);
    if (!hashed) {
        ERR_clear_error();
        return std::nullopt;
    }
    // The number's bytes hold its magnitude alone, so the sign goes into the key as well: 5 gives
    // "/0/" and -5 gives "/256/" before the same byte. The leading "s" keeps these keys apart from
    // the "k" of key IDs in the same map.
    const ByteView number = asn1::view(serial);
    return "s" + std::to_string(hash) + "/" + std::to_string(serial->type & V_ASN1_NEG) + "/" +
           std::string(number.begin(), number.end());
}

std::string keyIdKey(ByteView keyId) {
    return "k" + std::string(keyId.begin(), keyId.end());
}

// The two forms of identifier differ in their tag: a key ID is tagged [0], an issuer with serial
// number is a SEQUENCE.
bool isKeyId(ByteView identifier) {
    return der::hasTag(identifier, der::primitiveTag(0));
}

// What `cms::identifies` compares of the identifier, read once; nothing for a name that cannot be
// hashed.
std::optional<std::string> keyOf(ByteView identifier) {
    if (isKeyId(identifier)) {
        return keyIdKey(der::contents(identifier));
    }
    const auto named =
        asn1::decode<PKCS7_ISSUER_AND_SERIAL>(ASN1_ITEM_rptr(PKCS7_ISSUER_AND_SERIAL), identifier);
    return issuerAndSerialKey(named->issuer, named->serial);
}

// Returns a reference into the attributes, which must outlive it. The count is tested first, so
// `found` is not dereferenced when the type is missing.
const ByteString& onlyValue(std::span<const der::Attribute> attributes, Oid type) {
    const auto found = std::ranges::find(attributes, type, &der::Attribute::oid);
    require(std::ranges::count(attributes, type, &der::Attribute::oid) == 1 &&
                found->values.size() == 1,
            "a required signed attribute is missing or repeated");
    return found->values.front();
}

// RFC 5652, 5.6.
void checkAttributes(const Signer& signer, Oid contentType, ByteView content) {
    // When there are signed attributes, the signature covers them and not the content. These two
    // comparisons are what ties the content and its type to the signature.
    const auto& attributes = signer.signedAttributes;
    require(der::readOid(onlyValue(attributes, oids::kContentType)) == contentType,
            "the content type is not the signed one");
    require(der::readOctetString(onlyValue(attributes, oids::kMessageDigest)) ==
                digest(signer.digest, content),
            "the content is not the signed one");
}

// Some writers put the signature algorithm where the digest algorithm belongs.
Digest digestOf(const cms::SignerInfo& info) {
    // A signature algorithm such as sha256WithRSAEncryption yields its SHA-256; any other OID is
    // looked up as a digest.
    const auto named = digestOfSignature(info.digestAlgorithm);
    return named ? *named : digestByOid(info.digestAlgorithm);
}

// The signature algorithm is either the key's own or one that names the signer's digest.
void verifySignature(const Signer& signer, Oid algorithm, ByteView data, ByteView signature) {
    // A key's own algorithm, such as rsaEncryption, names no digest, so the signer's is used. A
    // combined one must name the same digest as the signer, so that content and signature are not
    // judged by different ones.
    const PublicKey key = signer.certificate.publicKey();
    if (algorithm == key.algorithm().oid) {
        key.verify(signer.digest, data, signature);
        return;
    }
    require(digestOfSignature(algorithm) == signer.digest,
            "the signature algorithm does not fit the digest");
    key.verify(algorithm, data, signature);
}

}  // namespace

PendingSigner::PendingSigner(Certificate certificate, Digest digest, Oid contentType,
                             ByteView content, std::optional<std::vector<ByteString>> attributes)
    : certificate_(std::move(certificate)), digest_(digest), content_(content) {
    // RFC 5652, 5.3: any other content type than data must be signed as an attribute.
    if (attributes || contentType != oids::kData) {
        // Another type than data gets the two attributes even when the caller passed none. For
        // data, an empty list still leads here, while no list at all leaves the signer without
        // signed attributes. The caller's attributes come first.
        attributes_ = std::move(attributes).value_or(std::vector<ByteString>());
        const auto type = asn1::object(contentType);
        attributes_.push_back(asn1::attribute(
            oids::kContentType, asn1::encode(ASN1_ITEM_rptr(ASN1_OBJECT), type.get())));
        const auto value = asn1::create<ASN1_OCTET_STRING>(ASN1_ITEM_rptr(ASN1_OCTET_STRING));
        asn1::setBytes(value.get(), kit::digest(digest, content));
        attributes_.push_back(asn1::attribute(
            oids::kMessageDigest, asn1::encode(ASN1_ITEM_rptr(ASN1_OCTET_STRING), value.get())));
        signedSet_ = asn1::setOf(attributes_);
    }
}

// The key is held against the certificate before it signs, because compose names that certificate
// as the signer's.
ByteString PendingSigner::signWith(const PrivateKey& key) const {
    key.checkPair(certificate_.publicKey());
    return key.sign(digest_, bytesToSign());
}

// The signature is taken as given and not verified here; it must have been made over bytesToSign()
// with this signer's digest.
ByteString PendingSigner::compose(ByteView signature) const {
    return cms::encodeSignerInfo(certificate_.issuerAndSerialNumber(), digestAlgorithm(digest_),
                                 attributes_, signatureAlgorithm(certificate_.publicKey(), digest_),
                                 signature);
}

SignerCertificates::SignerCertificates(std::vector<Certificate> candidates)
    : candidates_(std::move(candidates)) {
    // Each candidate can be entered twice, by issuer and serial and by key ID. Entries are
    // positions, added in ascending order, so the first match among equal keys is the earliest
    // candidate.
    for (size_t position = 0; position < candidates_.size(); ++position) {
        const X509* native = candidates_[position].native();
        if (const auto key =
                issuerAndSerialKey(X509_get_issuer_name(native), X509_get0_serialNumber(native))) {
            positions_.emplace(*key, position);
        } else {
            unhashed_.push_back(position);
        }
        // A certificate whose key ID cannot be read is found by its issuer and serial alone.
        std::optional<ByteString> keyId;
        succeeds([&] { keyId = candidates_[position].subjectKeyId(); });
        if (keyId) {
            positions_.emplace(keyIdKey(*keyId), position);
        }
    }
}

// Returns the earliest candidate that fits, as a reference that is valid only as long as this
// object.
const Certificate& SignerCertificates::find(ByteView identifier) const {
    if (candidates_.empty()) {
        failMissingSigner();
    }
    // An identifier whose name cannot be hashed names no certificate: X509_NAME_cmp finds a name
    // that cannot be brought into canonical form equal to no other.
    const auto key = keyOf(identifier);
    if (!key) {
        failMissingSigner();
    }
    // Equal keys keep the order of the candidates; the comparison itself decides.
    const auto fits = [&](size_t position) {
        return cms::identifies(identifier, candidates_[position]);
    };
    const auto [first, last] = positions_.equal_range(*key);
    const auto indexed =
        std::find_if(first, last, [&](const auto& entry) { return fits(entry.second); });
    std::optional<size_t> found;
    if (indexed != last) {
        found = indexed->second;
    }
    // For a key ID the unhashed list need not be searched: its certificates are in the index by
    // key ID wherever that could be read.
    if (!isKeyId(identifier)) {
        const auto unhashed = std::ranges::find_if(unhashed_, fits);
        // Keeps the candidates' order across both lists: with an indexed match at position 3 and
        // an unhashed one at 1, the certificate at 1 is returned.
        if (unhashed != unhashed_.end() && (!found || *unhashed < *found)) {
            found = *unhashed;
        }
    }
    if (!found) {
        failMissingSigner();
    }
    return candidates_[*found];
}

// Gives the first value, as a view into this Signer that must not outlive it. An attribute without
// values counts as absent.
std::optional<ByteView> Signer::attribute(Oid type) const {
    const auto found = std::ranges::find(signedAttributes, type, &der::Attribute::oid);
    if (found == signedAttributes.end() || found->values.empty()) {
        return std::nullopt;
    }
    return found->values.front().view();
}

// The time is the signer's own claim; a signature over it does not prove when the signing took
// place.
std::optional<int64_t> Signer::signingTime() const {
    const auto value = attribute(oids::kSigningTime);
    return value ? std::optional(der::readTime(*value)) : std::nullopt;
}

Signer verifySigner(ByteView signerInfo, const SignerCertificates& candidates, Oid contentType,
                    ByteView content, const CipherKey* signatureKey) {
    const cms::SignerInfo info = cms::readSignerInfo(signerInfo);
    Signer signer{candidates.find(info.identifier), digestOf(info), {}};
    // With a signature key, the signature field is enciphered and has to be decrypted before it
    // can be verified.
    const ByteString signature =
        signatureKey ? decrypt(*signatureKey, info.signature) : info.signature;
    if (!info.signedAttributes) {
        // Without signed attributes the signature covers the content alone, so nothing would vouch
        // for a type other than data.
        require(contentType == oids::kData, "the content type is not signed");
        verifySignature(signer, info.signatureAlgorithm, content, signature);
        return signer;
    }
    for (const ByteString& attribute : *info.signedAttributes) {
        signer.signedAttributes.push_back(der::readAttribute(attribute));
    }
    checkAttributes(signer, contentType, content);
    // The signature is over the attributes as a SET, built from their received encodings and not
    // from the decoded ones in the signer.
    verifySignature(signer, info.signatureAlgorithm, asn1::orderedSetOf(*info.signedAttributes),
                    signature);
    return signer;
}

std::vector<Certificate> certificatesAmong(std::span<const ByteString> elements) {
    std::vector<Certificate> certificates;
    for (const ByteString& element : elements) {
        // A plain certificate is a SEQUENCE; the other choices that CMS allows here are tagged and
        // are skipped.
        if (der::hasTag(element, der::kSequence)) {
            certificates.emplace_back(element);
        }
    }
    return certificates;
}

ByteString makeRecipientInfo(const Certificate& recipient, ByteView key) {
    // The certificate supplies the name, the serial number and the key, so failures in this block
    // are reported under one reason that points to it.
    return failingAs(Reason::BadRecipientCertificate, [&] {
        const auto info = asn1::create<PKCS7_RECIP_INFO>(ASN1_ITEM_rptr(PKCS7_RECIP_INFO));
        // Version 0 goes with a recipient named by issuer and serial number.
        check(ASN1_INTEGER_set(info->version, 0), "cannot encode a recipient");
        auto issuerAndSerial = asn1::decode<PKCS7_ISSUER_AND_SERIAL>(
            ASN1_ITEM_rptr(PKCS7_ISSUER_AND_SERIAL), recipient.issuerAndSerialNumber());
        // The replacement was decoded beforehand, so nothing can throw between freeing the
        // placeholder and setting the new value.
        PKCS7_ISSUER_AND_SERIAL_free(info->issuer_and_serial);
        info->issuer_and_serial = issuerAndSerial.release();
        asn1::setAlgorithmWithNull(info->key_enc_algor, oids::kRsa);
        asn1::setBytes(info->enc_key, recipient.publicKey().encrypt(key));
        return asn1::encode(ASN1_ITEM_rptr(PKCS7_RECIP_INFO), info.get());
    });
}

ByteString SealedContent::encryptedKey(const Certificate& recipient) const {
    for (const ByteString& info : recipientInfos) {
        // The other kinds of RecipientInfo are tagged.
        if (!der::hasTag(info, der::kSequence)) {
            continue;
        }
        // The fields are version, identifier, key encryption algorithm and encrypted key.
        const auto fields = der::readFields(info, 4, 4);
        if (cms::identifies(fields[1], recipient)) {
            // The first entry that names the recipient decides: with another algorithm it fails,
            // and later entries are not tried.
            require(der::readAlgorithm(fields[2]).oid == oids::kRsa, "unsupported key transport");
            return der::readOctetString(fields[3]);
        }
    }
    throw Error("the message is not addressed to this certificate", Reason::NotARecipient);
}

CipherKey SealedContent::contentKey(ByteView decryptedKey) const {
    // With a keySize of 24, a 16-byte key is refused; a keySize of 0 accepts any length.
    require(parameters.keySize == 0 || decryptedKey.size() == parameters.keySize,
            "cannot recover the content key", Reason::KeyNotRecovered);
    return {parameters.cipher, ByteString(decryptedKey), parameters.iv};
}

CipherKey SealedContent::recoverKey(const Certificate& recipient, ByteView privateKey) const {
    // Stays outside the try block, so that a message for somebody else keeps its own reason,
    // NotARecipient.
    const ByteString encrypted = encryptedKey(recipient);
    try {
        return contentKey(PrivateKey(privateKey).decrypt(encrypted));
    } catch (const Error& error) {
        // This reason concerns the caller's private key and not the message, so it may be told
        // apart. A key of the wrong length, which contentKey refuses, ends in the common error
        // below.
        if (error.reason() == Reason::BadPrivateKey) {
            throw;
        }
        // One text for every cause: which padding check failed would help an attacker.
        throw Error("cannot recover the content key", Reason::KeyNotRecovered);
    }
}

}  // namespace keystead::kit
