// One OCSP client (RFC 6960) for every front: it encodes a request about certificates, and reads
// a response and tells which certificate signed it. It speaks bytes, texts and plain structs, logs
// nothing of its own (the toolkit's codec still records what it cannot read), and reports every
// failure as a `Failure`, so that each front keeps its own codes, texts and order of checks. The
// transport stays with the front, and so does judging the responder: whose certificate may sign
// for whom, its validity and revocation, and how fresh an answer must be.
//
// What the fronts show today, in the order in which they check. The engine must let each of them
// keep it.
//
// The manager's check of one certificate (a code and the context's error text):
//   the directory URL's own codes, for a URL that does not parse
//   5001  no random nonce (8 bytes)
//   1533  NotBuilt: the certificate has no authority key identifier, the request does not
//         encode, or the URL's path holds a control byte
//   1527, 1528, 1529, 1017  Transport: connect, send, receive, no reply in time ("OCSP Server")
//   1534  Malformed or Signer: "잘못된 OCSP 응답 메시지 입니다." (kit form): not a basic
//         response, more than 32 certificates, or none of them (nor, when none is carried, the
//         issuer) verifies the signature
//   1535  Status: any status but 0, with its name ("잘못된 요청 메시지 형식(malformedRequest)" ...)
//   1536  Nonce: the nonce, an OCTET STRING inside the extension, differs
//   1534  NotAnswered: no answer about the certificate's identifier, or one past its
//         nextUpdate by more than 300 seconds
//   1526, 1524, 1525  unknown; on hold "효력정지된 인증서입니다."; revoked, with its reason
//   Its request: one identifier (SHA-1 with a NULL parameter, the hash of the issuer's name, the
//   authority key identifier as the key's hash, the serial), the nonce, the basic response as the
//   acceptable one, and, with a requester, its name and a signature that carries its certificate.
//
// The toolkit's `OCSP` class (a status and the object's error text, or false):
//   ocspRequest
//     OCSP_RESPONSE_exception  any toolkit exception, "OCSP 검증 실패: " and its text:
//       1008 no output; the certificate's own decoding; 3020 NotBuilt "인증서안에
//       AuthorityInfoAccess 항목이 없으므로 OCSP 검증을 수행할 수 없습니다."; the issuer not in
//       the CA list "issuer 인증서를 찾을 수 없습니다.%s"; 6005, 6006, 6001 NotBuilt; 6004
//       Malformed "response데이터를 분석하는데 실패하였습니다."; 6007 Malformed "basicResponse 분석
//       실패"
//     OCSP_RESPONSE_HTTP_failed  Transport
//     0 to 6  the response's own status, which the caller judges
//   verifyResponse  false: no certificates; none signed the response with a CA of the list as
//     its issuer and either for OCSP signing or listed itself
//   nonceCheck  false: no extension whose value begins with the nonce's bytes (which travel
//     bare); true without extensions when no nonce was drawn
//   Its request: per certificate the hash of its own signature algorithm without parameters,
//   the listed issuer's name and key hashed, a service locator per access location, the
//   acceptable response and the bare 8-byte nonce; what is added goes in front.
//
// The toolkit's three C functions: makeOCSPRequest 0 or the negated code; readOCSPRequest 0,
// -3009 for a signature that does not verify, or the negated code; readOCSPResponse 6015, 3009
// for a signature that does not verify, 0 for a failure; the request log keeps its lines.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/service/engine/failure.h"
#include "platform/bytes.h"

namespace pkitoolkit::engine::ocsp {

struct Extension {
    std::string oid;  // Dotted.
    platform::Bytes value;
    bool critical = false;
};

struct CertId {
    std::string hashAlgorithm;  // Dotted.
    // Whether the identifier's parameters are an explicit NULL rather than absent.
    bool nullParameters = false;
    platform::Bytes issuerNameHash;
    platform::Bytes issuerKeyHash;
    platform::Bytes serialNumber;  // The INTEGER's content octets.

    friend bool operator==(const CertId&, const CertId&) = default;
};

struct Entry {
    CertId id;
    std::vector<Extension> extensions;  // In this order.
};

// Encoded as given, so that each front keeps the bytes that it sends today.
struct Request {
    // The DER of the requestor's Name, or empty for none.
    platform::Bytes requestorName;
    std::vector<Entry> entries;
    std::vector<Extension> extensions;  // In this order.
};

// What a front's key makes of the encoded TBSRequest.
struct Signature {
    std::string algorithm;  // Dotted.
    bool nullParameters = false;
    platform::Bytes value;
    std::vector<platform::Bytes> certificates;  // DER, in this order.
};
using Signer = std::function<Result<Signature>(platform::ByteView tbsRequest)>;

struct SingleResponse {
    enum class Status { Good, Revoked, Unknown };

    CertId id;
    Status status = Status::Unknown;
    std::string revocationTime;  // The GeneralizedTime's text, for a revoked certificate.
    std::optional<int> revocationReason;
    std::string thisUpdate;
    std::optional<std::string> nextUpdate;
};

struct Response {
    int status = 0;  // Any other than 0 leaves the rest empty.
    std::string responseType;
    std::string producedAt;
    std::vector<SingleResponse> answers;
    std::vector<Extension> extensions;
    std::vector<platform::Bytes> certificates;  // Carried, DER.
    // What the signature covers, and the signature.
    platform::Bytes responseData;
    std::string signatureAlgorithm;
    platform::Bytes signature;
};

// NotBuilt for what does not encode, and the signer's own failure.
PKI_API Result<platform::Bytes> encodeRequest(const Request& request, const Signer& sign = nullptr);
// Malformed for what does not decode, and for a response that is not a basic one.
PKI_API Result<Response> readResponse(platform::ByteView der);
// The first of `candidates` (certificates, DER) whose key verifies the response's signature;
// Signer when none does.
PKI_API Result<size_t> signerOf(const Response& response,
                                const std::vector<platform::Bytes>& candidates);

}  // namespace pkitoolkit::engine::ocsp
