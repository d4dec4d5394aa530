// A certificate trust list: a root's signed list of the digests of other roots.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "keystead/kit/certificate.h"

namespace keystead::kit {

struct TrustList {
    std::vector<std::string> usages;
    int64_t thisUpdate = 0;
    std::optional<int64_t> nextUpdate;
    std::string subjectAlgorithm;
    std::vector<ByteString> subjects;
    std::optional<Certificate> firstCertificate;
    bool signedByRoot = false;

    // The signature must verify with the root or with a certificate that the list carries; anybody
    // can make the second kind, so look at `signedByRoot`. Throws kit::Error.
    static TrustList decode(ByteView encoding, const Certificate& root);
};

}  // namespace keystead::kit
