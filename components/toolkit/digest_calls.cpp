#include <algorithm>

#include "components/toolkit/qm_toolkit.h"
#include "components/toolkit/session_state.h"

namespace components::toolkit {

namespace {

constexpr int32_t kLargestRandom = 9999;

}  // namespace

// Products of no key.

void Session::hashData(int32_t algorithm, Text data) {
    product = toBase64(digest(algorithm, bytesOfText(data)));
}

void Session::hashFile(int32_t algorithm, Text dataFile) {
    product = toBase64(fileDigest(algorithm, pagePath(dataFile).string()));
}

void Session::random(int32_t length) {
    product = toBase64(randomBytes(static_cast<size_t>(std::clamp(length, 1, kLargestRandom))));
}

}  // namespace components::toolkit
