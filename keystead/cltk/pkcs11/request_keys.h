// The token's steps in preparing a certificate request. Each writes its start and its successful
// end to the client log under `logName`. Failures are ApiErrors.
#pragma once

#include <string>

#include "keystead/cltk/pkcs11/cryptoki.h"
#include "keystead/kit/cmp/environment.h"

namespace keystead::cltk::pkcs11 {

// The members of a pair that is not requested stay empty.
struct RequestKeys {
    struct Pair {
        ByteString keyId;
        ByteString publicKeyInfo;
        ByteString proof;
    };

    Pair sign;
    Pair km;
    // The key-management pair then waits in the wrapper until its certificate has come.
    bool kmInMemory = false;
};

// Makes the pairs that the CA asks of the subscriber. After a failure `keys` names those made.
void generateKeyPairByToken(CCryptoki& token, const kit::cmp::CaEnvironment& environment,
                            RequestKeys& keys, const std::string& logName);

// Fills in the proofs of possession (RFC 4211).
void makePOPByToken(CCryptoki& token, RequestKeys& keys, const std::string& logName);

// Clears up after a failure, and so reports none of its own.
void DeleteKeyPairInToken(CCryptoki& token, const RequestKeys& keys, const std::string& logName);

}  // namespace keystead::cltk::pkcs11
