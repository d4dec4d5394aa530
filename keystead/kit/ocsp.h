// OCSP requests and responses (RFC 6960) about one certificate. Failures are kit::Errors.
#pragma once

#include <optional>
#include <vector>

#include "keystead/kit/certificate.h"
#include "keystead/kit/revocation_list.h"

namespace keystead::kit::ocsp {

struct CertId {
    ByteString issuerNameHash;
    ByteString issuerKeyHash;
    ByteString serialNumber;

    // The issuer is not at hand, so its key's hash is taken from the authority key identifier.
    static CertId of(const Certificate& certificate);

    friend bool operator==(const CertId&, const CertId&) = default;
};

struct Requester {
    Certificate certificate;
    PrivateKey key;
};

ByteString makeRequest(const CertId& id, ByteView nonce, const std::optional<Requester>& requester);

struct SingleResponse {
    enum Status { Good, Revoked, Unknown };

    CertId id;
    Status status = Unknown;
    Revocation revocation;
    int64_t thisUpdate = 0;
    std::optional<int64_t> nextUpdate;  // Past it, the responder vouches for the status no more.
};

struct Response {
    static constexpr int kSuccessful = 0;

    int status = kSuccessful;  // Any other leaves the rest empty.
    ByteString nonce;
    std::vector<SingleResponse> answers;
    // The carried certificate that verifies the signature, unless it is the issuer's own. It has
    // not been validated.
    std::optional<Certificate> responder;

    // A response that carries no certificate must verify with `issuer`, which may be null.
    static Response decode(ByteView encoding, const Certificate* issuer);
};

}  // namespace keystead::kit::ocsp
