/*
 * Translates between the engine's plain structs and the ASN.1 types of OCSP. `encodeRequest`
 * builds the request part, lets a callback sign its DER encoding if there is one, and encodes the
 * whole. `readResponse` decodes an answer into a `Response`, without checking its signature.
 * `signerOf` comes after it, since it needs the response data, algorithm and signature that
 * `readResponse` copied out. Toolkit exceptions are caught inside and become a `Failure`, or a
 * candidate that does not match.
 */
#include "pkitoolkit/src/service/engine/ocsp_engine.h"

#include "pkitoolkit/src/asn1/modules/ocsp.h"
#include "pkitoolkit/src/service/common.h"

namespace pkitoolkit::engine::ocsp {
namespace {

using Kind = Failure::Kind;

constinit const Logger kLog{"OCSP"};

constexpr char kBasicResponse[] = "1.3.6.1.5.5.7.48.1.1";

platform::Bytes bytesOf(platform::ByteView view) {
    return platform::toBytes(view);
}

// An explicit NULL and absent parameters encode to different octets, so the choice is carried
// along with the identifier instead of being fixed here.
QMPKI::AlgorithmIdentifier algorithmOf(const std::string& dotted, bool nullParameters) {
    const OssEncOID algorithm = parseOid(kLog, dotted.c_str());
    return nullParameters ? withNullParameters(algorithm) : QMPKI::AlgorithmIdentifier(algorithm);
}

asn1::List<QMPKI::Extension> extensionsOf(const std::vector<Extension>& extensions) {
    asn1::List<QMPKI::Extension> list;
    for (const Extension& extension : extensions) {
        list.push_back(extensionOf(parseOid(kLog, extension.oid.c_str()), extension.value,
                                   extension.critical));
    }
    return list;
}

QMPKI::TBSRequest tbsOf(const Request& request) {
    QMPKI::TBSRequest tbs;
    // The name arrives as DER and is decoded first. One that does not decode throws, which
    // `encodeRequest` reports as NotBuilt.
    if (!request.requestorName.empty()) {
        tbs.set_requestorName(
            directoryNameOf(decodeDer<QMPKI::Name_PDU>(kLog, request.requestorName)));
    }
    for (const Entry& entry : request.entries) {
        const CertId& id = entry.id;
        QMPKI::Request single({algorithmOf(id.hashAlgorithm, id.nullParameters),
                               platform::ByteView(id.issuerNameHash),
                               platform::ByteView(id.issuerKeyHash),
                               OssHugeInt(platform::ByteView(id.serialNumber))});
        // An empty list must leave the field out, because X.509 requires at least one element in
        // an extensions sequence.
        if (!entry.extensions.empty()) {
            single.set_singleRequestExtensions(extensionsOf(entry.extensions));
        }
        tbs.get_requestList().push_back(std::move(single));
    }
    if (!request.extensions.empty()) {
        tbs.set_requestExtensions(extensionsOf(request.extensions));
    }
    return tbs;
}

// Gives back the same five parts that `tbsOf` puts into a request, so an answer's identifier can
// be compared with the one that was asked about. `nullParameters` becomes true for parameters of
// whatever content, not only for NULL.
CertId idOf(const QMPKI::CertID& id) {
    const QMPKI::AlgorithmIdentifier& algorithm = id.get_hashAlgorithm();
    return {algorithm.get_algorithm().getDotValNotation(), algorithm.parameters_is_present(),
            bytesOf(id.get_issuerNameHash().bytes()), bytesOf(id.get_issuerKeyHash().bytes()),
            bytesOf(id.get_serialNumber().bytes())};
}

SingleResponse answerOf(const QMPKI::SingleResponse& single) {
    // The status starts as Unknown and stays so unless the answer carries the good or the revoked
    // alternative.
    SingleResponse answer{idOf(single.get_certID()),
                          SingleResponse::Status::Unknown,
                          {},
                          std::nullopt,
                          std::string(single.get_thisUpdate().text()),
                          std::nullopt};
    const QMPKI::CertStatus& status = single.get_certStatus();
    if (status.get_good() != nullptr) {
        answer.status = SingleResponse::Status::Good;
    } else if (const QMPKI::RevokedInfo* revoked = status.get_revoked()) {
        answer.status = SingleResponse::Status::Revoked;
        answer.revocationTime = revoked->get_revocationTime().text();
        // The reason is optional. When it is absent `revocationReason` stays empty, which differs
        // from 0, the value of a stated "unspecified".
        if (const QMPKI::CRLReason* reason = revoked->get_revocationReason()) {
            answer.revocationReason = static_cast<int>(*reason);
        }
    }
    if (const OssGeneralizedTime* next = single.get_nextUpdate()) {
        answer.nextUpdate = std::string(next->text());
    }
    return answer;
}

Response basicOf(const QMPKI::BasicOCSPResponse& basic) {
    const QMPKI::ResponseData& data = basic.get_tbsResponseData();
    Response read;
    read.responseType = kBasicResponse;
    read.producedAt = data.get_producedAt().text();
    for (const QMPKI::SingleResponse& single : data.get_responses()) {
        read.answers.push_back(answerOf(single));
    }
    if (const auto* extensions = data.get_responseExtensions()) {
        for (const QMPKI::Extension& extension : *extensions) {
            read.extensions.push_back({extension.get_extnID().getDotValNotation(),
                                       bytesOf(extension.get_extnValue().bytes()),
                                       extension.critical_or_default() != 0});
        }
    }
    if (const auto* certificates = basic.get_certs()) {
        for (const QMPKI::Certificate& certificate : *certificates) {
            read.certificates.push_back(
                bytesOf(encodeDer<QMPKI::Certificate_PDU>(kLog, certificate).view()));
        }
    }
    // The responder signs the DER encoding of this part alone, so `signs` must verify over exactly
    // these octets. They are encoded again from the decoded value, which gives the signed octets
    // back for a responder that signed DER.
    read.responseData = bytesOf(encodeDer<QMPKI::ResponseData_PDU>(kLog, data).view());
    read.signatureAlgorithm = basic.get_signatureAlgorithm().get_algorithm().getDotValNotation();
    read.signature = bytesOf(basic.get_signature().bytes());
    return read;
}

bool signs(const Response& response, const platform::Bytes& candidate) {
    // A toolkit exception counts as a mismatch, so a candidate that cannot be decoded or used does
    // not keep `signerOf` from trying the next one.
    try {
        RSAPublicKey key = rsaKeyOf(decodedCertificate(ByteArray(candidate)));
        return verifies(key, parseOid(kLog, response.signatureAlgorithm.c_str()),
                        ByteArray(response.responseData), OssBitString(response.signature));
    } catch (const QMPKI::PKIException&) {
        return false;
    }
}

}  // namespace

Result<platform::Bytes> encodeRequest(const Request& request, const Signer& sign) {
    try {
        QMPKI::OCSPRequest held;
        held.set_tbsRequest(tbsOf(request));
        // Without a callback the request goes out unsigned. With one, the part to be signed must
        // be complete by now: the signature covers its encoding, and a later change to `held`
        // would no longer fit it.
        if (sign) {
            const ByteArray tbs = encodeDer<QMPKI::TBSRequest_PDU>(kLog, held.get_tbsRequest());
            const auto made = sign(tbs.view());
            if (!made) {
                // The callback's own failure is passed on as it is, keeping its kind and detail.
                return made.failure();
            }
            QMPKI::Signature signature;
            signature.set_signatureAlgorithm(algorithmOf(made->algorithm, made->nullParameters));
            signature.set_signature(OssBitString(platform::ByteView(made->value)));
            // With no certificates the loop does not run, `ensure_certs` is not called, and the
            // optional list is never touched.
            for (const platform::Bytes& certificate : made->certificates) {
                signature.ensure_certs().push_back(
                    decodeDer<QMPKI::Certificate_PDU>(kLog, certificate));
            }
            held.set_optionalSignature(std::move(signature));
        }
        return bytesOf(encodeDer<QMPKI::OCSPRequest_PDU>(kLog, held).view());
    } catch (const QMPKI::PKIException& failure) {
        return Failure{Kind::NotBuilt, failure.what()};
    }
}

Result<Response> readResponse(platform::ByteView der) {
    try {
        const auto response = decodeDer<QMPKI::OCSPResponse_PDU>(kLog, der);
        const int status = static_cast<int>(response.get_responseStatus());
        // A refusal is returned as a value, not as a `Failure`: for tryLater the caller gets a
        // `Response` with status 3 and no answers. Callers must therefore look at `status` before
        // they read the answers.
        if (status != 0) {
            Response refused;
            refused.status = status;
            return refused;
        }
        const QMPKI::ResponseBytes* carried = response.get_responseBytes();
        // The bytes are optional in the syntax, so even a successful status can come without them.
        if (carried == nullptr) {
            return Failure{Kind::NotAnswered, "no response bytes"};
        }
        // The type must be known before the inner octets are decoded, since it tells which
        // structure they hold. The identifier found goes into the detail.
        if (carried->get_responseType().getDotValNotation() != kBasicResponse) {
            return Failure{Kind::Malformed, carried->get_responseType().getDotValNotation()};
        }
        // The basic response is a DER encoding of its own inside an octet string, so it takes a
        // second decoding, whose failure also ends as Malformed.
        return basicOf(
            decodeDer<QMPKI::BasicOCSPResponse_PDU>(kLog, carried->get_response().bytes()));
    } catch (const QMPKI::PKIException& failure) {
        return Failure{Kind::Malformed, failure.what()};
    }
}

// Returns the position of the first candidate whose key verifies the signature, so the order of
// the list decides between certificates with the same key. An empty list gives the Signer failure.
// The match concerns the key alone; dates and certification path are not looked at here.
Result<size_t> signerOf(const Response& response, const std::vector<platform::Bytes>& candidates) {
    for (size_t index = 0; index < candidates.size(); ++index) {
        if (signs(response, candidates[index])) {
            return index;
        }
    }
    return Failure{Kind::Signer, "no certificate verifies the signature of the response"};
}

}  // namespace pkitoolkit::engine::ocsp
