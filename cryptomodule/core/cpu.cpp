/*
 * Asks the processor once which extensions it has, then narrows the answer by two environment
 * variables. Both the full and the narrowed set are kept in function-local statics that are filled
 * on first use, so a later change to the environment has no effect on cpu().
 */
#include "cryptomodule/core/cpu.h"

#include <cstdlib>
#include <string_view>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace cryptomodule {
namespace {

bool portableCodeForced() {
    // secure_getenv returns null in a program that runs with raised privileges, so the environment
    // has no say there.
    const char* value = secure_getenv("ZEVRA_CRYPT_PORTABLE");
    return value != nullptr && std::string_view(value) == "1";
}

CpuFeatures detect() {
    CpuFeatures features;
#if defined(__x86_64__)
    // We may be running inside a constructor, before the compiler's own has asked the processor.
    __builtin_cpu_init();
    // The zeros matter: where the processor lacks leaf 7, the call below writes nothing, and the
    // features read from `extended` come out as absent.
    unsigned eax = 0;
    unsigned extended = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    __get_cpuid_count(7, 0, &eax, &extended, &ecx, &edx);
    features.aes = __builtin_cpu_supports("aes") && __builtin_cpu_supports("ssse3");
    features.sha = (extended & bit_SHA) != 0 && __builtin_cpu_supports("sse4.1");
    features.pclmul = __builtin_cpu_supports("pclmul");
    features.avx2 = __builtin_cpu_supports("avx2");
    features.adx = (extended & bit_BMI2) != 0 && (extended & bit_ADX) != 0;
    features.ifma = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512ifma");
#endif
    return features;
}

// Turns off what lies above the path that the environment names.
CpuFeatures limitPath(CpuFeatures features) {
    const char* value = secure_getenv("ZEVRA_CRYPT_PATH");
    // An unset variable becomes the empty string. Like `ifma` or an unknown name, it matches none
    // of the tests below and limits nothing.
    const std::string_view path = value != nullptr ? value : "";
    if (path == "adx" || path == "avx2" || path == "portable") {
        features.ifma = false;
    }
    if (path == "avx2" || path == "portable") {
        features.adx = false;
    }
    if (path == "portable") {
        features.avx2 = false;
    }
    return features;
}

}  // namespace

const CpuFeatures& processorFeatures() {
    static const CpuFeatures features = detect();
    return features;
}

const CpuFeatures& cpu() {
    static const CpuFeatures features =
        portableCodeForced() ? CpuFeatures{} : limitPath(processorFeatures());
    return features;
}

const char* publicKeyPath(const CpuFeatures& features) {
    // Tested from the most demanding path down, so the first match names the path.
    if (features.ifma) {
        return "IFMA";
    }
    if (features.adx) {
        return "ADX";
    }
    return features.avx2 ? "AVX2" : "portable";
}

}  // namespace cryptomodule
