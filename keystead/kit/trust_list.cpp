/*
 * Decodes a signed trust list in two stages: the signature is verified first, and then the content
 * is read into a TrustList. Verification accepts the given root or a certificate carried in the
 * message, so decode() afterwards records separately whether the root's own key signed.
 */
#include "keystead/kit/trust_list.h"

#include <algorithm>

#include "keystead/kit/field_reader.h"
#include "keystead/kit/signed_data.h"

namespace keystead::kit {
namespace {

constexpr Oid kTrustListContent = "1.3.6.1.4.1.311.10.1";
// Bounds the work on a hostile or broken list, since each candidate may cost one verification: at
// most 32 carried certificates and the root, 33 tries.
constexpr size_t kMostCertificates = 32;

std::vector<Signer> verifyWithAny(const SignedData& message, const Certificate& root) {
    std::vector<Certificate> candidates = message.certificates();
    require(candidates.size() <= kMostCertificates, "the list carries too many certificates");
    // The root goes first, so its signature is found before that of a carried certificate.
    candidates.insert(candidates.begin(), root);
    std::vector<Signer> signers;
    for (const Certificate& candidate : candidates) {
        if (succeeds([&] { signers = message.verify({&candidate, 1}); })) {
            return signers;
        }
    }
    throw Error("the signature of the list does not verify");
}

// SEQUENCE { version DEFAULT v1, subjectUsage SEQUENCE OF OBJECT IDENTIFIER,
//     listIdentifier OCTET STRING OPTIONAL, sequenceNumber INTEGER OPTIONAL, thisUpdate,
//     nextUpdate OPTIONAL, subjectAlgorithm,
//     trustedSubjects SEQUENCE OF SEQUENCE { OCTET STRING, attributes OPTIONAL } OPTIONAL, ... }
TrustList readContent(ByteView content) {
    der::FieldReader fields(content);
    const auto version = fields.nextIf(der::kInteger);
    require(!version || der::readInteger(*version) == 0, "unknown version of the list");
    TrustList list;
    for (const ByteString& usage : der::readSequence(fields.next())) {
        list.usages.push_back(der::readOid(usage));
    }
    fields.nextIf(der::kOctetString);
    fields.nextIf(der::kInteger);
    list.thisUpdate = der::readTime(fields.next());
    ByteView field = fields.next();
    // Only the type tells the two apart: a field that is not a SEQUENCE is the optional
    // nextUpdate, and the algorithm then follows it.
    if (!der::hasTag(field, der::kSequence)) {
        list.nextUpdate = der::readTime(field);
        field = fields.next();
    }
    list.subjectAlgorithm = der::readAlgorithm(field).oid;
    if (const auto subjects = fields.nextIf(der::kSequence)) {
        for (const ByteString& subject : der::readSequence(*subjects)) {
            list.subjects.push_back(der::readOctetString(der::readFields(subject, 1, 2)[0]));
        }
    }
    return list;
}

}  // namespace

TrustList TrustList::decode(ByteView encoding, const Certificate& root) {
    const SignedData message = SignedData::decode(encoding);
    require(message.contentType() == kTrustListContent, "not a trust list");
    const std::vector<Signer> signers = verifyWithAny(message, root);
    TrustList list = readContent(message.content());
    list.signedByRoot = std::ranges::any_of(signers, [&](const Signer& signer) {
        // Keys are compared, not certificates, so a reissued certificate with the root's key still
        // counts as the root.
        return signer.certificate.publicKey().encoding() == root.publicKey().encoding();
    });
    if (const auto carried = message.certificates(); !carried.empty()) {
        list.firstCertificate = carried.front();
    }
    return list;
}

}  // namespace keystead::kit
