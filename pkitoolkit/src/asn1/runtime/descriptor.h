// The tables that tell the codec how each type is tagged, bounded and laid out in its class. The
// generator writes them; they are constant and ready before any code runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

#include "pkitoolkit/src/asn1/runtime/box.h"
#include "pkitoolkit/src/asn1/runtime/choice.h"
#include "pkitoolkit/src/asn1/runtime/list.h"
#include "pkitoolkit/src/asn1/runtime/open.h"
#include "pkitoolkit/src/asn1/runtime/sequence.h"

namespace asn1 {

/// Decides both the encoding and the class of the value.
enum class Kind : uint8_t {
    Boolean,
    Null,
    Int32,  ///< Enumerations too.
    UInt16,
    UInt32,
    HugeInteger,
    BitString,
    NamedBits,
    ByteString,
    Utf8String,
    BmpString,
    UniversalString,
    ObjectIdentifier,
    UtcTime,
    GeneralizedTime,
    Any,
    Open,
    Sequence,
    Set,
    Choice,
    SequenceOf,
    SetOf,
    Explicit,  ///< A tag around `inner`; the value is that of `inner`.
};

/// An identifier octet without its "constructed" bit. No module has a tag number above 30.
using Tag = uint8_t;
inline constexpr uint8_t kConstructed = 0x20;

struct Type;

enum class Presence : uint8_t { Mandatory, Optional, OptionalTime };

/// A component of a SEQUENCE or SET, or an alternative of a CHOICE.
struct Field {
    const char* name = "";
    const Type* type = nullptr;
    size_t offset = 0;
    Presence presence = Presence::Mandatory;
    uint32_t bit = 0;
    /// For a DEFAULT: the DER of the component when it has that value, and is to be left out.
    std::string_view defaultEncoding{};
    /// Whether this is the identifier that selects the type of later open values.
    bool isKey = false;
};

struct SetMember {
    std::string_view identifier;
    uint16_t pdu = 0;
};

struct ListOps {
    void* (*append)(void* list);
    const void* (*elementAt)(const void* list, void* position);
};

template <typename L>
inline constexpr ListOps kListOps{
    [](void* list) -> void* { return &static_cast<L*>(list)->emplace_back(); },
    [](const void* list, void* position) -> const void* {
        return static_cast<const L*>(list)->at(position);
    },
};

struct Type {
    const char* name = "";
    Kind kind = Kind::Null;
    /// CHOICE, ANY and open types have none.
    Tag tag = 0;
    const ValueOps* ops = nullptr;
    /// The bounds of an integer's value, or of a string's or list's size.
    int64_t min = std::numeric_limits<int64_t>::min();
    int64_t max = std::numeric_limits<int64_t>::max();
    std::span<const Field> fields{};
    /// The element of a list, or what an explicit tag encloses.
    const Type* inner = nullptr;
    const ListOps* list = nullptr;
    std::span<const SetMember> objectSet{};
};

extern const uint16_t kLastPdu;

/// Null for a number that has no type.
const Type* findPdu(uint16_t number);

/// The codec's way into the classes.
struct Access {
    static uint32_t& mask(Sequence& sequence) { return sequence.mask_; }
    static Box& alternative(OssChoice& choice) { return choice.alternative_; }
    static const Box& alternative(const OssChoice& choice) { return choice.alternative_; }
    static Box& decoded(OssOpen& open) { return open.decoded_; }
    static const Box& decoded(const OssOpen& open) { return open.decoded_; }
};

}  // namespace asn1
