/*
 * Runs the image check over arbitrary bytes and traps if it answers Valid.
 */
#include "controls/installer/code_signature.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (controls::verifyImage({data, size}, "no-roots.pem").code == controls::CodeSignCode::Valid) {
        __builtin_trap();
    }
    return 0;
}
