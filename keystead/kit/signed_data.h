// A CMS SignedData, new or received. It owns its content. Failures are kit::Errors.
//
//     auto message = SignedData::create(content);
//     const auto signer = message.prepareSigner(certificate, digest);
//     message.addSigner(signer, signer.signWith(key));  // or a token signs signer.bytesToSign()
//     return message.encode(Framing::ContentInfo);
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "keystead/kit/cms_parts.h"
#include "keystead/kit/cms_syntax.h"

namespace keystead::kit {

enum class ContentPlace { Inside, Detached };

class SignedData {
public:
    static SignedData create(ByteView content, Oid contentType = oids::kData);
    // Bare or inside a ContentInfo. Nothing is verified yet.
    static SignedData decode(ByteView encoding);

    const std::string& contentType() const { return message_.contentType; }
    bool hasContent() const { return message_.content.has_value(); }
    // Fails for a detached message.
    const ByteString& content() const;
    // Gives a detached message its content; fails when the message holds another.
    void supplyContent(ByteView content);
    std::vector<Certificate> certificates() const;

    // See PendingSigner for `attributes`. The result refers to this message's content.
    PendingSigner prepareSigner(
        const Certificate& certificate, Digest digest,
        std::optional<std::vector<ByteString>> attributes = std::nullopt) const;
    // Also adds the signer's certificate.
    void addSigner(const PendingSigner& signer, ByteView signature);
    void addCertificate(const Certificate& certificate);
    ByteString encode(Framing framing, ContentPlace place = ContentPlace::Inside) const;

    // Verifies every signature, with a certificate from `known` or else from the message, and
    // returns the signers in the message's order. Fails with NoSignerCertificate when a
    // certificate is missing or nobody has signed.
    std::vector<Signer> verify(std::span<const Certificate> known = {}) const;

private:
    explicit SignedData(cms::SignedData message) : message_(std::move(message)) {}
    ByteView signedBytes() const;

    cms::SignedData message_;
};

}  // namespace keystead::kit
