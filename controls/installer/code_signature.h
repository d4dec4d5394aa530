#pragma once

#include <string>

#include "platform/bytes.h"
#include "platform/folders.h"

// The Authenticode check of a downloaded program: PE32 with SHA-1 only, and no revocation check.
namespace controls {

enum class CodeSignCode {
    Valid = 0,
    CannotOpen = 600,
    NotAnImage = 601,
    NotSigned = 602,
    BadSignedData = 700,
    CannotDigest = 703,
    ImageChanged = 704,
    UntrustedSigner = 705,
};

struct CodeSignResult {
    CodeSignCode code = CodeSignCode::Valid;
    /// CP949.
    std::string errorText;
};

/// Checks a file against the roots that the settings name.
[[nodiscard]] CodeSignResult VerifyCodeSign(const platform::Path& file);

/// `trustedRoots` is a PEM file. Any signer that chains to one of them and may sign code passes.
[[nodiscard]] CodeSignResult verifyImage(platform::ByteView image,
                                         const platform::Path& trustedRoots);

}  // namespace controls
