// Template items that point at values the caller keeps alive while the template is in use.
#pragma once

#include <p11-kit/pkcs11.h>

#include <array>
#include <cstring>

#include "pkitoolkit/src/util/byte_array.h"

namespace pkitoolkit::pkcs11 {

inline CK_ATTRIBUTE attribute(CK_ATTRIBUTE_TYPE type, const void* value, CK_ULONG length) {
    return {type, const_cast<void*>(value), length};
}

// A number such as a class or a key type is a CK_ULONG, 8 bytes here.
template <class Value>
CK_ATTRIBUTE attribute(CK_ATTRIBUTE_TYPE type, const Value& value) {
    return attribute(type, &value, sizeof(Value));
}

inline CK_ATTRIBUTE attribute(CK_ATTRIBUTE_TYPE type, const ByteArray& bytes) {
    return attribute(type, bytes.data(), bytes.length());
}

inline CK_ATTRIBUTE textAttribute(CK_ATTRIBUTE_TYPE type, const char* text) {
    return attribute(type, text, text != nullptr ? std::strlen(text) : 0);
}

inline CK_ATTRIBUTE flagAttribute(CK_ATTRIBUTE_TYPE type, bool on) {
    static constexpr CK_BBOOL kTrue = CK_TRUE;
    static constexpr CK_BBOOL kFalse = CK_FALSE;
    return attribute(type, on ? &kTrue : &kFalse, sizeof(CK_BBOOL));
}

// The fixed IV of the symmetric operations and of the temporary wrapping: eight ASCII digits.
inline std::array<CK_BYTE, 8> fixedIv() {
    std::array<CK_BYTE, 8> iv{};
    for (size_t i = 0; i < iv.size(); ++i) {
        iv[i] = static_cast<CK_BYTE>('1' + (i * 3) % 9);
    }
    return iv;
}

}  // namespace pkitoolkit::pkcs11
