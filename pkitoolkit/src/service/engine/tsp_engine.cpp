/*
 * Encodes a time-stamp request, reads the reply to it, and checks the token that the reply
 * carries. `stamp` runs the whole exchange: `encodeRequest`, the caller's transport, `readReply`
 * and `readToken`, then the comparisons with the request, and it stops at the first failure. The
 * helpers in the unnamed namespace may throw the toolkit's exceptions, because the three public
 * steps turn a `PKIException` into a `Failure` of their own kind. Nothing is kept between calls,
 * so a front can also use the steps singly.
 */
#include "pkitoolkit/src/service/engine/tsp_engine.h"

#include "pkitoolkit/src/asn1/modules/ess.h"
#include "pkitoolkit/src/pkcs/cms/signed_data.h"
#include "pkitoolkit/src/service/common.h"
#include "pkitoolkit/src/service/engine/tsp_token.h"
#include "pkitoolkit/src/x509/names.h"

namespace pkitoolkit::engine::tsp {
namespace {

using Kind = Failure::Kind;

constinit const Logger kLog{"TSA"};

constexpr char kSigningCertificate[] = "1.2.840.113549.1.9.16.2.12";
constexpr char kSigningCertificateV2[] = "1.2.840.113549.1.9.16.2.47";
constexpr char kSha1[] = "1.3.14.3.2.26";

// RFC 3161 has a reply carry a token for these two statuses only. `stamp` reads the token for
// both, but succeeds for the first alone.
constexpr int kGranted = 0;
constexpr int kGrantedWithModifications = 1;

platform::Bytes bytesOf(platform::ByteView view) {
    return platform::toBytes(view);
}

// What a step of the codec or the CMS layer throws becomes a failure of `kind`.
template <class T, class Body>
Result<T> catching(Kind kind, Body&& body) {
    // Only `PKIException` is translated. Anything else, such as `std::bad_alloc`, passes through
    // to the caller.
    try {
        return body();
    } catch (const QMPKI::PKIException& failure) {
        return Failure{kind, failure.what()};
    }
}

QMPKI::TimeStampReq requestOf(const Request& request) {
    QMPKI::TimeStampReq held;
    held.set_version(1);
    const OssEncOID algorithm = parseOid(kLog, request.algorithm.c_str());
    held.set_messageImprint({request.nullParameters ? withNullParameters(algorithm)
                                                    : QMPKI::AlgorithmIdentifier(algorithm),
                             OssString(platform::ByteView(request.imprint))});
    if (!request.policy.empty()) {
        held.set_reqPolicy(parseOid(kLog, request.policy.c_str()));
    }
    // Presence decides here, not length: no value leaves the field out of the request.
    if (request.nonce) {
        held.set_nonce(OssHugeInt(platform::ByteView(*request.nonce)));
    }
    // The field's default is FALSE, and DER leaves a default value out, so it is set only when
    // true.
    if (request.certReq) {
        held.set_certReq(1);
    }
    // `ensure_extensions` is called only inside the loop, so an empty list leaves the optional
    // field absent instead of encoding an empty sequence.
    for (const Extension& extension : request.extensions) {
        held.ensure_extensions().push_back(extensionOf(parseOid(kLog, extension.oid.c_str()),
                                                       extension.value, extension.critical));
    }
    return held;
}

TokenInfo infoOf(const QMPKI::TSTInfo& info) {
    const QMPKI::MessageImprint& imprint = info.get_messageImprint();
    TokenInfo read{info.get_version(),
                   info.get_policy().getDotValNotation(),
                   imprint.get_hashAlgorithm().get_algorithm().getDotValNotation(),
                   bytesOf(imprint.get_hashedMessage().bytes()),
                   bytesOf(info.get_serialNumber().bytes()),
                   std::string(info.get_genTime().text()),
                   std::nullopt,
                   {}};
    if (const OssHugeInt* nonce = info.get_nonce()) {
        read.nonce = bytesOf(nonce->bytes());
    }
    // A name of another kind than a directory name leaves `tsaName` unset, and `checkedToken` then
    // has nothing to compare.
    if (const QMPKI::GeneralName* name = info.get_tsa()) {
        if (const QMPKI::Name* dn = name->get_directoryName()) {
            read.tsaName = PKIName::textOf(*dn);
        }
    }
    return read;
}

// RFC 2634, 5.4 and RFC 5035, 3: the first certificate that the attribute names is the signer's.
std::optional<Failure> certificateIdFailure(const QMPKI::CMSSignedData& token,
                                            const ByteArray& certificate) {
    // Without a signer there is no attribute list to ask for. The count of 0 then leads to the
    // failure for a token that names no certificate.
    const int count = token.getSignerInfoCount() > 0 ? token.getSignedAttributeCount(0) : 0;
    ByteArray first;
    ByteArray second;
    for (int index = 0; index < count; ++index) {
        ByteArray type;
        ByteArray value;
        token.getSignedAttribute(&type, &value, 0, index, 0);
        // The loop runs to its end before a version is chosen, so the first version wins even when
        // it stands after the second. Of several attributes of one type, the first with a value
        // that is not empty is kept.
        if (type.text() == kSigningCertificate && first.isEmpty()) {
            first = value;
        } else if (type.text() == kSigningCertificateV2 && second.isEmpty()) {
            second = value;
        }
    }
    const ByteArray& attribute = first.isEmpty() ? second : first;
    if (attribute.isEmpty()) {
        return Failure{Kind::Signer, "the token does not name its signer's certificate"};
    }
    // The second version's type reads the first too.
    const auto named = decodeDer<QMPKI::SigningCertificateV2_PDU>(kLog, attribute);
    if (named.get_certs().empty()) {
        return Failure{Kind::Signer, "the token does not name its signer's certificate"};
    }
    const QMPKI::ESSCertIDv2& id = named.get_certs().front();
    const QMPKI::AlgorithmIdentifier* algorithm = id.get_hashAlgorithm();
    // The hash identifier must follow the attribute that was found, not only the decoded type. The
    // first version has no such field and means SHA-1, but read through the second version's type
    // it would appear to have that type's default, SHA-256. For a second-version attribute, a
    // missing identifier does mean the default.
    const OssEncOID digest = !first.isEmpty() ? parseOid(kLog, kSha1)
                             : algorithm
                                 ? algorithm->get_algorithm()
                                 : QMPKI::ESSCertIDv2::get_default_hashAlgorithm().get_algorithm();
    // The hash covers the certificate's whole DER encoding, so the bytes must be those that the
    // token carries.
    if (ByteArray(id.get_certHash().bytes()) != digestOf(digest, certificate)) {
        return Failure{Kind::Signer, "the token names another certificate"};
    }
    return std::nullopt;
}

Result<Token> checkedToken(platform::ByteView contentInfo, const TokenChecks& checks) {
    // `stamp` passes empty bytes for a reply without a token. Answering here keeps that case
    // NotAnswered; the decoder's exception would make it Malformed.
    if (contentInfo.empty()) {
        return Failure{Kind::NotAnswered, "no token"};
    }
    QMPKI::CMSSignedData signedData;
    signedData.decode(ByteArray(contentInfo));
    if (auto failure = contentTypeFailure(signedData)) {
        return *failure;
    }
    ByteArray content;
    signedData.getContent(&content);
    const auto verified = verifySigners(signedData, content, checks.signerCertificateRequired);
    if (!verified) {
        return verified.failure();
    }
    // A signer without its certificate has already failed in `verifySigners`, so a count of 0 here
    // means that the token has no signer at all.
    if (checks.signerCertificateRequired && *verified == 0) {
        return Failure{Kind::NotAnswered, "no signer"};
    }
    // Signer 0's certificate, unless there is no signer.
    const ByteArray signer =
        signedData.getSignerInfoCount() > 0 ? signerCertificate(signedData, 0) : ByteArray();
    // The content is decoded only after the signatures have been checked, so a token with both a
    // wrong signature and an unreadable TSTInfo fails as Signer, not as Malformed.
    Token token{bytesOf(contentInfo), infoOf(decodeWithAnyTime(kLog, content)),
                bytesOf(content.view()), signedData.getSignerInfoCount(), bytesOf(signer.view())};
    if (checks.certificateIdRequired) {
        if (auto failure = certificateIdFailure(signedData, signer)) {
            return *failure;
        }
    }
    // The comparison is between two texts, the one that `infoOf` made of the name and the
    // certificate's subject, so both must be written in the same form.
    if (checks.nameMatchRequired && token.info.tsaName &&
        *token.info.tsaName !=
            decodedCertificate(ByteArray(token.signerCertificate)).getSubjectDN()) {
        return Failure{Kind::Signer, "the token names another server"};
    }
    return token;
}

}  // namespace

Result<platform::Bytes> encodeRequest(const Request& request) {
    // `requestOf` runs inside the body too, so an exception while the structure is filled also
    // becomes NotBuilt.
    return catching<platform::Bytes>(Kind::NotBuilt, [&] {
        return bytesOf(encodeDer<QMPKI::TimeStampReq_PDU>(kLog, requestOf(request)).view());
    });
}

Result<Reply> readReply(platform::ByteView der) {
    return catching<Reply>(Kind::Malformed, [&] {
        const auto response = decodeDer<QMPKI::TimeStampResp_PDU>(kLog, der);
        Reply reply{response.get_status().get_status(), {}, std::nullopt};
        if (const auto* texts = response.get_status().get_statusString()) {
            for (const OssString& text : *texts) {
                reply.statusTexts.emplace_back(platform::asText(text.bytes()));
            }
        }
        if (const QMPKI::ContentInfo* token = response.get_timeStampToken()) {
            // The token is encoded again from the decoded ContentInfo, not cut out of `der`.
            reply.token = bytesOf(encodeDer<QMPKI::TimeStampToken_PDU>(kLog, *token).view());
        }
        return reply;
    });
}

Result<Token> readToken(platform::ByteView contentInfo, const TokenChecks& checks) {
    // Failures that `checkedToken` returns keep their own kind; only what is thrown below it
    // becomes Malformed.
    try {
        return checkedToken(contentInfo, checks);
    } catch (const QMPKI::PKIException& failure) {
        return Failure{Kind::Malformed, failure.what()};
    }
}

Result<Token> stamp(const Request& request, const Transport& send, const TokenChecks& checks,
                    Reply* answered) {
    const auto encoded = encodeRequest(request);
    if (!encoded) {
        return encoded.failure();
    }
    const auto body = send(*encoded);
    if (!body) {
        return body.failure();
    }
    const auto reply = readReply(*body);
    if (!reply) {
        return reply.failure();
    }
    // Copied before any check of the status, so that the caller can still show the status texts
    // when the result is a failure.
    if (answered != nullptr) {
        *answered = *reply;
    }
    std::optional<Token> token;
    // A bad token is reported before the status is. With status 1, a token that fails its checks
    // gives that failure, and one that passes gives Status with "1". With status 2 the token is
    // not read, and the result is Status with "2".
    if (reply->status == kGranted || reply->status == kGrantedWithModifications) {
        auto read = readToken(reply->token ? *reply->token : platform::Bytes{}, checks);
        if (!read) {
            return read.failure();
        }
        token = std::move(*read);
    }
    if (reply->status != kGranted || !token) {
        return Failure{Kind::Status, std::to_string(reply->status)};
    }
    if (token->info.imprint != request.imprint) {
        return Failure{Kind::Imprint, {}};
    }
    // Both sides are optional values, so they match when both are absent or both hold the same
    // octets. A token with a nonce that was not asked for fails, as does one that lacks the nonce
    // sent.
    if (token->info.nonce != request.nonce) {
        return Failure{Kind::Nonce, {}};
    }
    // A request without a policy accepts whichever one the authority used. The failure's detail is
    // the token's policy, not the requested one.
    if (!request.policy.empty() && token->info.policy != request.policy) {
        return Failure{Kind::Policy, token->info.policy};
    }
    return *token;
}

}  // namespace pkitoolkit::engine::tsp
