// Time-stamp requests, responses and tokens (RFC 3161). Failures are kit::Errors.
#pragma once

#include <optional>
#include <string>

#include "keystead/kit/certificate.h"
#include "keystead/kit/pki_status.h"

namespace keystead::kit::tsp {

struct Request {
    Digest digest = Digest::Sha1;
    ByteString hash;
    std::string policy;  // Dotted, or empty.
    ByteString nonce;    // The content bytes of an INTEGER.

    // Asks for the server's certificate too.
    ByteString encode() const;
};

// A bare SignedData around an encoded request.
ByteString signRequest(ByteView request, const Certificate& certificate, const PrivateKey& key,
                       int64_t signingTime);

// A token whose signature verifies with the certificate that it carries and names. That
// certificate has not been validated.
struct Token {
    ByteString encoding;
    Certificate signer;
    std::string policy;
    std::string hashAlgorithm;
    ByteString hash;
    ByteString serialNumber;
    int64_t seconds = 0;
    int microseconds = 0;
    ByteString nonce;

    // Fails with NoSignerCertificate for a token that carries none.
    static Token decode(ByteView encoding);
};

struct Response {
    PkiStatus status;
    std::optional<Token> token;  // Always there when the status is one of the two "granted".

    static Response decode(ByteView encoding);
};

}  // namespace keystead::kit::tsp
