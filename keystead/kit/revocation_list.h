// A CRL or ARL whose signature has been verified. Failures are kit::Errors.
#pragma once

#include <openssl/types.h>

#include <optional>

#include "keystead/kit/asn1.h"
#include "keystead/kit/certificate.h"

namespace keystead::kit {

// Values of CRLReason.
inline constexpr int kCertificateHold = 6;
inline constexpr int kPrivilegeWithdrawn = 9;

// Empty for a value that RFC 5280 does not name.
std::string_view reasonName(int reason);

struct Revocation {
    int64_t time = 0;
    int reason = 0;  // A CRLReason; 0 also when none is given.
};

class RevocationList {
public:
    // The list must be in the issuer's name and under its signature, and no delta CRL.
    RevocationList(ByteView encoding, const Certificate& issuer);

    // Whether the key of `issuer` verifies the signature of the list `encoding`; nothing else.
    static bool isSignedBy(ByteView encoding, const Certificate& issuer);

    int64_t thisUpdate() const;
    std::optional<int64_t> nextUpdate() const;

    // By issuer and serial number. Fails when the list says that it is about other certificates:
    // its silence on this one would mean nothing.
    std::optional<Revocation> find(const Certificate& certificate) const;

private:
    asn1::Value<X509_CRL> list_;
};

}  // namespace keystead::kit
