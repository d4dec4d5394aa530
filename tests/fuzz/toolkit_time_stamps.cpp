// What a time-stamp authority answers the signing toolkit, checked as the toolkit checks it before
// a token goes into a signature. The corpus's answers answer the one request below; no CA of the
// target's empty home certified the keys that signed them, or any key that a fuzzer could know,
// so no answer may pass.
#include <cstdlib>

#include "components/shared/failure.h"
#include "components/toolkit/formats.h"
#include "components/toolkit/time_stamp.h"

namespace {

// A request for a SHA-256 imprint of "signature value", with a nonce and asking for the
// authority's certificate.
constexpr uint8_t kRequest[] = {
    0x30, 0x44, 0x02, 0x01, 0x01, 0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48,
    0x01, 0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20, 0x54, 0xe5, 0xb4, 0x14,
    0xd0, 0x83, 0x1c, 0xf8, 0xba, 0x9b, 0x4d, 0xe4, 0x20, 0x1c, 0x17, 0x27, 0x39, 0xe8,
    0x66, 0xd3, 0x1d, 0xbd, 0x4d, 0xad, 0x7e, 0x04, 0x58, 0x4a, 0x67, 0x55, 0x6c, 0x94,
    0x02, 0x09, 0x00, 0xb2, 0x79, 0xc8, 0x09, 0x90, 0xa9, 0x93, 0x8b, 0x01, 0x01, 0xff,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (components::toolkit::quietToolkitLog(), true);
    (void)quiet;
    try {
        components::toolkit::checkedStamp(kRequest, {data, size});
    } catch (const components::Failure&) {
        return 0;
    }
    std::abort();
}
