// The encoder and decoder behind the PDU classes. They throw Failure, which those classes turn into
// the runtime's way of failing.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "pkitoolkit/src/asn1/runtime/control.h"
#include "pkitoolkit/src/asn1/runtime/descriptor.h"
#include "platform/bytes.h"
#include "platform/secret.h"

namespace asn1 {

struct Failure {
    int code;
    std::string message;
};

[[noreturn]] inline void fail(int code, std::string_view problem, const Type& type) {
    throw Failure{code, std::string(problem) + " in " + type.name};
}

/// Reads a value of kind Int32, UInt16 or UInt32. It is copied, as it may be an enumeration.
inline int64_t loadInteger(const Type& type, const void* value) {
    const auto load = [value](auto number) -> int64_t {
        std::memcpy(&number, value, sizeof number);
        return number;
    };
    if (type.kind == Kind::UInt16) {
        return load(uint16_t{});
    }
    return type.kind == Kind::UInt32 ? load(uint32_t{}) : load(int32_t{});
}

platform::SecretBytes encode(const Type& type, const void* value, Flags flags);

/// An empty OCTET STRING, SEQUENCE OF or ANY inside a value, by its address, that stands for `size`
/// bytes of contents: of the string, of the list's encoded elements, or of the whole encoding that
/// an ANY holds.
struct Hole {
    const void* value = nullptr;
    uint64_t size = 0;
};

/// The DER before and after the hole's bytes, so that a content of any size is written as it is
/// read. Without a hole, all is in `head`.
struct Cut {
    platform::SecretBytes head;
    platform::SecretBytes tail;
};
Cut encodeAround(const Type& type, const void* value, const Hole& hole, Flags flags);

/// Fills an empty value from the element at the start of the input.
void decode(const Type& type, platform::ByteView input, Flags flags, void* value);

/// The value of a DEFAULT, from the encoding that the generator made of it.
template <typename T>
T decodeDefault(const Type& type, std::string_view encoding) {
    T value;
    decode(type, platform::asBytes(encoding), kAutomatic, &value);
    return value;
}

}  // namespace asn1
