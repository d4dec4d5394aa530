// Whether a program may be started: its detached CMS signature, the file beside it with ".p7s"
// appended, must verify against the trusted roots of the machine's [service] signatureRoots, and
// its signer's SHA-1 thumbprint must be one of [service] signerThumbprints. An empty list passes
// nothing. Files that passed are remembered by their SHA-1 digest for the life of the process.
#pragma once

#include <string>

namespace ProcessExec {

/// Result codes for the trace. 0 is a pass.
enum VerifyResult : int {
    kVerified = 0,
    kUnreadable = 1,
    kNoSignature = 2,
    kBadSignature = 3,
    kSignerNotAllowed = 4,
};

/// Safe to call from several threads. `result` is left as it was when the cache answers.
bool Verify(const std::string& path, int& result);

}  // namespace ProcessExec
