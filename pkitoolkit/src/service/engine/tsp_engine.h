// One time-stamp client (RFC 3161) for every front: it encodes a request, hands it to the front's
// transport, and reads and checks the reply and its token. It speaks bytes, texts and plain
// structs, logs nothing of its own (the toolkit's codec still records what it cannot read), and
// reports every failure of an exchange as a `Failure`, so that each front keeps its own codes,
// texts and order of checks. A token's checks prove only that it was signed with the key of a
// certificate that it carries; judging that certificate (chain, purpose, validity, revocation)
// stays with the front.
//
// What the fronts show today, in the order in which they check. The engine must let each of them
// keep it.
//
// The manager's flat functions (a code and the context's error text):
//   CLTK_TSP_TimeStampData
//     1004  a missing host, port, data or output, in that order
//     5007  a digest number without a digest
//     5010  the digest of the data fails
//     5001  no random nonce (16 bytes, its first byte neither 00 nor FF)
//     8500  NotBuilt: the request does not encode
//     1004, 3000, 1500, 2000  a signed request's certificate, key usage and key
//     8501, 8502, 8503, 1017  Transport: connect, send, receive, no reply within 600 seconds
//     8504  Malformed or Signer: the reply or its token, read for status 0 and 1 alike
//     8505  Status: any status but 0, with the number and the texts joined by "\r\n"
//     8506  Imprint: the token stamps another digest
//     1536  Nonce: another nonce, or none
//     8507  Policy: another policy than the one asked for
//   CLTK_TSP_VerifyToken
//     1004  missing data, then a missing token
//     8508  Malformed or Signer: the token
//     5007  an imprint of another digest than SHA-1, MD5 or HAS-160
//     5010, 8506  the digest of the data fails, or differs
//   CLTK_TSP_GetTokenInfo, CLTK_TSP_GetTokenInfo_Text
//     1004  a missing token, then the first missing output
//     8509  NotAnswered: the token carries no certificate of its signer
//     8508  Malformed or Signer: the token
//     1004  a text that does not fit, with nothing written
//   A token's signer must be one that it carries; the ESS signingCertificate attribute (the first
//   version, else the second) must name that certificate, and a TSA name, if any, must be its
//   subject or one of its alternative names.
//
// The toolkit's `TSA` class (a `TSA_ERROR_TYPE` and the object's error text, or an exception):
//   timeStampRequest
//     TSA_HTTP_ERROR      Transport: the HTTP client's text ("HTTP Return Code(%d)")
//     TSA_STATUS_ERROR    Status: any status but 0, "PKIFailureInfo=%d, %s"
//     TSA_RESPONSE_ERROR  what decodeResponse throws, with its text
//   decodeResponse (the response is held before the status is looked at)
//     6504  Malformed: "TimeStamp정보를 분석하지 못했습니다. 올바른 데이터형식이 아닙니다.(%s)"
//     TSA_STATUS_ERROR  Status, before the token is looked at
//     6504  NotAnswered: "get_timeStampToken이 NULL입니다."
//     6504  Malformed: "SignedData의 ContentInfo가 id-ct-TSTInfo가 아닙니다.(OID=%s)"
//     6504  Signer: "TimeStampToken의 서명 검증에 실패하였습니다. ( %s )" around
//           "%d 번째 서명값이 다릅니다." with the signer's number from 0
//     6505  Malformed: the TSTInfo, "TimeStampToken정보(TSTINFO필드)를 분석하지 못했습니다. (%s)"
//   decodeTimeStampToken
//     6504  NotAnswered: an empty token
//     6509  Malformed: "TimeStamp정보를 분석하지 못했습니다. 올바른 TimeStampToken 형식이
//           아닙니다. (%s)"
//     then as decodeResponse from the content type on
//   verifyToken
//     6510  Imprint stage: "TimeStampToken의 원본 검증에 실패하였습니다. ( %s )"; false for a
//           digest that differs
//     6510  Signer: "TimeStampToken의 서명 검증에 실패하였습니다. ( %s )"; false when no signer
//           carries its certificate
//   A signer whose certificate the token does not carry is skipped, so a token without any is
//   read unchecked. The request is the object's own: version 1, the imprint's identifier without
//   parameters, an 8-byte nonce only when asked, certReq only when set, extensions newest first.
//
// The signing toolkit's component (a status and a text of its own):
//   kTimeStampFailed  Transport, a reply that does not decode, Status other than 0 and 1,
//                     NotAnswered
//   kWrongTimeStamp   every other failure: Malformed, Signer, Imprint (identifier and digest),
//                     Nonce, then its own checks of the authority (one signer, a carried
//                     certificate for time-stamping alone, the TSA name, validation)
//   Its request: SHA-256 with a NULL parameter, an 8-byte nonce, certReq.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/service/engine/failure.h"
#include "platform/bytes.h"

namespace pkitoolkit::engine::tsp {

struct Extension {
    std::string oid;  // Dotted.
    platform::Bytes value;
    bool critical = false;
};

// Encoded as given, so that each front keeps the bytes that it sends today.
struct Request {
    std::string algorithm;  // Dotted identifier of the digest.
    // Whether the identifier's parameters are an explicit NULL rather than absent.
    bool nullParameters = false;
    platform::Bytes imprint;
    std::string policy;  // Dotted, or empty for none.
    // The content octets of the INTEGER; none leaves the nonce out.
    std::optional<platform::Bytes> nonce;
    bool certReq = false;
    std::vector<Extension> extensions;  // In this order.
};

struct Reply {
    int status = 0;
    std::vector<std::string> statusTexts;  // UTF-8, as carried.
    std::optional<platform::Bytes> token;  // The ContentInfo's DER.
};

// The TSTInfo's fields, as carried.
struct TokenInfo {
    int version = 0;
    std::string policy;     // Dotted.
    std::string algorithm;  // Dotted.
    platform::Bytes imprint;
    platform::Bytes serialNumber;  // The INTEGER's content octets.
    std::string genTime;           // The GeneralizedTime's text.
    std::optional<platform::Bytes> nonce;
    // The text of the TSA name when it is a directory name.
    std::optional<std::string> tsaName;
};

struct Token {
    platform::Bytes encoding;  // The ContentInfo.
    TokenInfo info;
    platform::Bytes content;  // The TSTInfo's DER.
    int signers = 0;
    // Of the first signer; empty when the token does not carry it.
    platform::Bytes signerCertificate;
};

// What a token must show beyond signatures that verify with the certificates that it carries.
struct TokenChecks {
    // Else a signer whose certificate is not carried is skipped.
    bool signerCertificateRequired = false;
    // The ESS signingCertificate attribute names the signer's certificate.
    bool certificateIdRequired = false;
    // A TSA name that is a directory name is the text of the signer's subject.
    bool nameMatchRequired = false;
};

// The front's exchange of one request for one reply body; a failure is of kind Transport.
using Transport = std::function<Result<platform::Bytes>(platform::ByteView request)>;

// NotBuilt for what does not encode.
PKI_API Result<platform::Bytes> encodeRequest(const Request& request);
// Malformed for what does not decode; the token is not looked at.
PKI_API Result<Reply> readReply(platform::ByteView der);
// NotAnswered, Malformed or Signer.
PKI_API Result<Token> readToken(platform::ByteView contentInfo, const TokenChecks& checks);

// The whole exchange in the manager's order: encode, send, read the reply and its token (for
// status 0 and 1), then Status (its detail the number) for any status but 0, then Imprint, Nonce
// and, when the request names one, Policy. `answered` receives the reply once it is read, so also
// when a later check fails. Fronts with another order compose the steps above.
PKI_API Result<Token> stamp(const Request& request, const Transport& send,
                            const TokenChecks& checks, Reply* answered = nullptr);

}  // namespace pkitoolkit::engine::tsp
