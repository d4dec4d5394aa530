/*
 * Holds one CMS message, built from content or decoded, to be signed, verified and encoded.
 * Signing takes two steps: prepareSigner() gathers the digest, content type and bytes, then
 * addSigner() stores the signature made over them. Signing and verifying both take their bytes
 * from signedBytes(), so they agree on what is covered. A detached message needs supplyContent()
 * before either, because content() throws without it.
 */
#include "keystead/kit/signed_data.h"

#include "keystead/kit/error.h"

namespace keystead::kit {

SignedData SignedData::create(ByteView content, Oid contentType) {
    // RFC 5652, 5.1.
    const int64_t version = contentType == oids::kData ? 1 : 3;
    return SignedData({version, std::string(contentType), ByteString(content), false, {}});
}

SignedData SignedData::decode(ByteView encoding) {
    return SignedData(cms::readSignedData(encoding));
}

const ByteString& SignedData::content() const {
    if (!message_.content) {
        throw Error("the message is detached from its content");
    }
    return *message_.content;
}

// Content already held is compared and never replaced, so supplying the same bytes twice has no
// effect.
void SignedData::supplyContent(ByteView content) {
    if (message_.content) {
        require(std::ranges::equal(*message_.content, content), "the message has other content");
    } else {
        message_.content = ByteString(content);
    }
}

std::vector<Certificate> SignedData::certificates() const {
    return certificatesAmong(message_.signatures.certificates);
}

PendingSigner SignedData::prepareSigner(const Certificate& certificate, Digest digest,
                                        std::optional<std::vector<ByteString>> attributes) const {
    return {certificate, digest, contentType(), signedBytes(), std::move(attributes)};
}

void SignedData::addSigner(const PendingSigner& signer, ByteView signature) {
    message_.signatures.addSigner(signer, signature);
}

void SignedData::addCertificate(const Certificate& certificate) {
    message_.signatures.addCertificate(certificate);
}

ByteString SignedData::encode(Framing framing, ContentPlace place) const {
    return cms::encodeSignedData(message_, framing, place == ContentPlace::Inside);
}

std::vector<Signer> SignedData::verify(std::span<const Certificate> known) const {
    const auto& signerInfos = message_.signatures.signerInfos;
    // Without this check an unsigned message would return an empty list, which a caller could take
    // for success.
    require(!signerInfos.empty(), "nobody has signed the message", Reason::NoSignerCertificate);
    std::vector<Certificate> certificates = this->certificates();
    certificates.insert(certificates.begin(), known.begin(), known.end());
    const SignerCertificates candidates(std::move(certificates));
    std::vector<Signer> signers;
    for (const ByteString& info : signerInfos) {
        // An exception for one signer ends the whole call, so no partial list is returned.
        signers.push_back(verifySigner(info, candidates, contentType(), signedBytes()));
    }
    return signers;
}

// RFC 2315, 9.3: the tag and length of unwrapped content are not digested.
ByteView SignedData::signedBytes() const {
    // For unwrapped content 30 03 02 01 05, the bytes covered are 02 01 05.
    return message_.unwrappedContent ? der::contents(content()) : content().view();
}

}  // namespace keystead::kit
