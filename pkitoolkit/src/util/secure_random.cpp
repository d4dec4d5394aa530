/*
 * Fills a local buffer from the module piece by piece and hands it over only after the last piece
 * succeeds.
 */
#include "pkitoolkit/src/util/secure_random.h"

#include <algorithm>

#include "pkitoolkit/src/util/module_call.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"SecureRandom"};

constexpr unsigned kMaxBytesPerCall = 256;

}  // namespace

SecureRandom::SecureRandom() : LogUtil(kLog) {}

void SecureRandom::generateRandom(int count, ByteArray& out) {
    // A negative count would become a huge unsigned size below.
    if (count <= 0) {
        kLog.fail<QMPKI::InvalidParameterException>(kInvalidArgument,
                                                    "random의 크기는 0보다 커야 합니다."_ko);
    }
    ByteArray random;
    random.resize(static_cast<unsigned>(count));
    // A count of 600 takes three calls, for 256, 256 and 88 bytes.
    for (unsigned done = 0; done < random.length(); done += kMaxBytesPerCall) {
        const auto part = static_cast<int32_t>(std::min(random.length() - done, kMaxBytesPerCall));
        requireModuleSuccess<QMPKI::PKIException>(
            kLog, kNotInitialized, generateRandomStringBytes(random.data() + done, part));
    }
    out = std::move(random);
}
