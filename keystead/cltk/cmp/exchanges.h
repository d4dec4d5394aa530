// The four CMP exchanges with the CA, over the context's transport. Each blocks until it is over,
// keeps nothing, and fails with an ApiError.
#pragma once

#include <string>
#include <string_view>

#include "keystead/cltk/cmp/key_place.h"
#include "keystead/cltk/context.h"

namespace keystead::cltk {

struct CaAddress {
    std::string host;
    int port = 0;
};

// Texts are views of the caller's, since two of them are secrets.
struct Enrolment {
    std::string_view referenceNumber;
    std::string_view authorisationCode;
};

// Identity data is sent when there is a number, the caller's or else the CA's.
struct IdentityInput {
    std::string_view idn;
    std::string_view caKmCertificateLocation;  // An HTTP or LDAP URL, or a file.
};

struct Issued {
    CmpItems items;  // "sign", then "km", then the other types.
    ByteString caPubs;
};

Issued certRequest(CLTK_API_CTX& ctx, const CaAddress& ca, const Enrolment& enrolment,
                   const IdentityInput& identity, NewKeys& newKeys);

// Items of other types than "sign" and "km" are always in memory.
Issued certUpdate(CLTK_API_CTX& ctx, const CaAddress& ca, const IdentityInput& identity,
                  const CmpItems& items, HeldKeys& heldKeys, NewKeys& newKeys);

// The reason is one of the CLTK_REASON_ numbers.
void certRevoke(CLTK_API_CTX& ctx, const CaAddress& ca, int reason, const CmpItems& items,
                HeldKeys& heldKeys);

// The key-management pair that the CA has archived for the holder of the signing pair.
CmpItem certRecovery(CLTK_API_CTX& ctx, const CaAddress& ca, const Enrolment& enrolment,
                     const CmpItem& signing);

}  // namespace keystead::cltk
