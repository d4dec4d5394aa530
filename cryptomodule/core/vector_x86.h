// Unaligned loads and stores of 128-bit registers.
#pragma once

#include <immintrin.h>

namespace cryptomodule {

inline __m128i load128(const void* in) {
    return _mm_loadu_si128(static_cast<const __m128i*>(in));
}

inline void store128(void* out, __m128i value) {
    _mm_storeu_si128(static_cast<__m128i*>(out), value);
}

}  // namespace cryptomodule
