#include "components/toolkit/cms_verifying.h"

#include "components/toolkit/cms_steps.h"
#include "components/toolkit/der_heads.h"
#include "components/toolkit/pki_calls.h"
#include "components/toolkit/time_stamp.h"
#include "pkitoolkit/src/pkcs/cms/signed_data.h"
#include "pkitoolkit/src/service/tsp/tsa.h"

namespace components::toolkit {

namespace {

/// The signer's token; nothing when it carries none, or one that cannot be read, whose own
/// signature fails or cannot be checked, that stamps another signature value, or of an authority
/// that is not trusted.
std::optional<TimeStamp> timeStampOf(CMSSignedData& message, int signer) {
    ByteArray token;
    try {
        message.getTimeStampToken(&token, 0, signer);
    } catch (const PKIException&) {
        return std::nullopt;
    }
    ByteArray signature;
    message.getSignerInfoSignature(&signature, signer);
    // What the page learns of the stamp is only worth as much as its authority. Anyone may add a
    // token to a signature, or copy a genuine one from another message, so a token that does not
    // prove this signature leaves it unstamped, not wrong.
    TSA reader;
    bool stampsThisSignature = false;
    try {
        reader.decodeTimeStampToken(token);
        ByteArray info;
        stampsThisSignature = reader.verifyToken(token, &info, signature);
    } catch (const PKIException&) {
        return std::nullopt;
    }
    if (!stampsThisSignature || !isTrustedCarriedStamp(token.view())) {
        return std::nullopt;
    }
    TimeStamp stamp;
    ByteArray value;
    reader.getResponseTSAName(&value);
    stamp.serverDn = textOf(value);
    value.assign(std::string_view());
    reader.getGenTime(&value);
    stamp.genTime = textOf(value);
    value.assign(std::string_view());
    reader.getTSTInfoSerialNumber(&value);
    stamp.serialNumber = textOf(value);
    return stamp;
}

/// The content type that the signer signed: that of its contentType attribute, or id-data where it
/// signed none (RFC 5652, 5.3); empty where the attribute holds no object identifier.
std::string signedContentType(const CMSSignedData& message, int signer) {
    constexpr const char* kData = "1.2.840.113549.1.7.1";
    ByteArray value;
    try {
        if (message.getSignedAttributeCount(signer) == 0) {
            return kData;
        }
        message.getSignedAttribute(&value, ByteArray("1.2.840.113549.1.9.3"), 0, signer);
    } catch (const PKIException&) {
        return kData;
    }
    const ByteView der = value.view();
    if (der.size() < 2 || der[0] != 0x06 || der[1] != der.size() - 2) {
        return {};
    }
    return OssEncOID(der.size() - 2, der.data() + 2).getDotValNotation();
}

/// Whether the PKI toolkit checks the signer's signature: RSASSA-PKCS1-v1_5 with SHA-1 or SHA-2 of
/// 256 bits or more (RFC 3370, RFC 5754). ECDSA, RSASSA-PSS and SHA-224 are not offered.
bool isOfferedSignature(CMSSignedData& message, int signer) {
    constexpr std::string_view kDigests[] = {"1.3.14.3.2.26", "2.16.840.1.101.3.4.2.1",
                                             "2.16.840.1.101.3.4.2.2", "2.16.840.1.101.3.4.2.3"};
    constexpr std::string_view kSignatures[] = {"1.2.840.113549.1.1.1", "1.2.840.113549.1.1.5",
                                                "1.2.840.113549.1.1.11", "1.2.840.113549.1.1.12",
                                                "1.2.840.113549.1.1.13"};
    // Each text is the toolkit's until the next one is asked for.
    const char* digest = message.getDigestAlgorithmOID(signer);
    if (digest == nullptr ||
        std::ranges::find(kDigests, std::string_view(digest)) == std::end(kDigests)) {
        return false;
    }
    const char* signature = message.getSignatureAlgorithm(signer);
    return signature != nullptr &&
           std::ranges::find(kSignatures, std::string_view(signature)) != std::end(kSignatures);
}

}  // namespace

std::vector<FoundSigner> verifiedSigners(CMSSignedData& message, const ByteArray& content,
                                         Unchecked unchecked) {
    const int count = message.getSignerInfoCount();
    require(count > 0, kNoSigner);
    std::vector<FoundSigner> signers;
    for (int index = 0; index < count; ++index) {
        if (!isOfferedSignature(message, index)) {
            continue;
        }
        ByteArray certificate;
        message.getSignerCertificate(&certificate, index);
        require(!certificate.isEmpty(), kNoSignerCertificate);
        require(message.verify(content, ByteArray(), index), kWrongSignature);
        // RFC 5652, 5.6: the signature also holds the type of the content, which nothing else
        // binds to it.
        const char* type = message.getContentType();
        require(type != nullptr && signedContentType(message, index) == type, kWrongSignature);
        FoundSigner signer;
        signer.certificate = bytesOf(certificate);
        const char* dn = message.getSignerDN(index);
        signer.subjectDn = dn ? dn : "";
        try {
            const char* time = message.getSigningTime(index);
            signer.signingTime = time ? time : "";
        } catch (const PKIException&) {
            // A signer need not say when.
        }
        signer.timeStamp = timeStampOf(message, index);
        signers.push_back(std::move(signer));
    }
    require(!signers.empty() || unchecked == Unchecked::Passed, kUnsupportedAlgorithm,
            "signature algorithm");
    return signers;
}

void requireEarlierSigners(CMSSignedData& message, const ByteArray& content) {
    verifiedSigners(message, content, Unchecked::Passed);
}

void decodeOverFile(CMSSignedData& message, ByteView der, const std::string& path, uint64_t offset,
                    uint64_t size) {
    translated(kMalformedMessage,
               [&] { message.decode(ByteArray(der), path.c_str(), offset, size); });
}

std::optional<VerifiedFile> verifySignedFile(const std::string& path) {
    auto parts = signedFileParts(path);
    if (!parts) {
        parts = segmentedFileParts(path);
    }
    if (!parts) {
        return std::nullopt;
    }
    CMSSignedData decoded;
    if (parts->segmented) {
        translated(kMalformedMessage, [&] {
            decoded.decodeOverSegments(ByteArray(parts->message), path.c_str(),
                                       parts->contentOffset, parts->contentSize);
        });
    } else {
        decodeOverFile(decoded, parts->message, path, parts->contentOffset, parts->contentSize);
    }
    return translated(kWrongSignature, [&] {
        VerifiedFile verified;
        verified.signers = verifiedSigners(decoded, ByteArray());
        verified.contentOffset = parts->contentOffset;
        verified.contentSize = parts->contentSize;
        verified.segmented = parts->segmented;
        return verified;
    });
}

VerifiedMessage verifySigned(ByteView message, ByteView detached) {
    CMSSignedData decoded;
    translated(kMalformedMessage, [&] { decoded.decode(ByteArray(message)); });
    return translated(kWrongSignature, [&] {
        ByteArray content;
        decoded.getContent(&content);
        if (content.isEmpty()) {
            content.assign(detached);
        }
        VerifiedMessage verified;
        verified.signers = verifiedSigners(decoded, content);
        verified.content = bytesOf(content);
        return verified;
    });
}

VerifiedMessage verifySignedWithFile(ByteView message, const std::string& path, uint64_t size) {
    CMSSignedData decoded;
    translated(kMalformedMessage, [&] { decoded.decode(ByteArray(message)); });
    ByteArray carried;
    translated(kMalformedMessage, [&] { decoded.getContent(&carried); });
    if (!carried.isEmpty()) {
        return verifySigned(message);
    }
    decodeOverFile(decoded, message, path, 0, size);
    return translated(kWrongSignature, [&] {
        VerifiedMessage verified;
        verified.signers = verifiedSigners(decoded, ByteArray());
        return verified;
    });
}

}  // namespace components::toolkit
