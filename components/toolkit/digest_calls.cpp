/*
 * Turns text to and from Base64, hashes text or a file, and draws random bytes. The work of a call
 * runs inside step(), which hands it the session, and the result is left in the session's product.
 * Decoding leaves plain text there; the other calls leave Base64, since digests and random bytes
 * are binary.
 */
#include <algorithm>

#include "components/toolkit/qm_toolkit.h"
#include "components/toolkit/session.h"
#include "components/toolkit/toolkit.h"

namespace components::toolkit {

namespace {

constexpr int32_t kLargestRandom = 9999;

}  // namespace

// Products of no key.

HResult Toolkit::Base64EncodeData(Text data, Status* status) {
    return step(status,
                [&](Session& s) { s.product = platform::toBase64(platform::asBytes(data)); });
}

HResult Toolkit::Base64DecodeData(Text data, Status* status) {
    return step(status, [&](Session& s) {
        const auto bytes = platform::fromBase64(data);
        require(bytes.has_value(), kNotBase64);
        s.product = std::string(platform::asText(*bytes));
    });
}

HResult Toolkit::HashData(int32_t algorithm, Text data, Status* status) {
    return step(status,
                [&](Session& s) { s.product = toBase64(digest(algorithm, bytesOfText(data))); });
}

HResult Toolkit::HashFile(int32_t algorithm, Text dataFile, Status* status) {
    return step(status, [&](Session& s) {
        s.product = toBase64(fileDigest(algorithm, pagePath(dataFile).string()));
    });
}

// The length counts bytes before Base64. It is clamped, not refused: 0 or -5 gives 1 byte, and
// 20000 gives 9999.
HResult Toolkit::GenerateRandomNumber(int32_t length, Status* status) {
    return step(status, [&](Session& s) {
        s.product =
            toBase64(randomBytes(static_cast<size_t>(std::clamp(length, 1, kLargestRandom))));
    });
}

}  // namespace components::toolkit
