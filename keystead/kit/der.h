// Small DER structures without a template of their own: writers that compose encodings, and readers
// that take one encoded value apart through OpenSSL's decoder. All throw kit::Error.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keystead/kit/byte_string.h"

namespace keystead::kit::der {

// Identifier octets.
inline constexpr uint8_t kBoolean = 0x01;
inline constexpr uint8_t kInteger = 0x02;
inline constexpr uint8_t kBitString = 0x03;
inline constexpr uint8_t kOctetString = 0x04;
inline constexpr uint8_t kNull = 0x05;
inline constexpr uint8_t kOid = 0x06;
inline constexpr uint8_t kUtf8String = 0x0C;
inline constexpr uint8_t kPrintableString = 0x13;
inline constexpr uint8_t kGeneralizedTime = 0x18;
inline constexpr uint8_t kSequence = 0x30;
inline constexpr uint8_t kSet = 0x31;
constexpr uint8_t primitiveTag(uint8_t number) {
    return 0x80 | number;
}
constexpr uint8_t constructedTag(uint8_t number) {
    return 0xA0 | number;
}

ByteString concat(std::initializer_list<ByteView> parts);
ByteString join(std::span<const ByteString> parts);

ByteString value(uint8_t tag, ByteView contents);
// Empty fields are left out, which is how an OPTIONAL field is skipped.
ByteString sequence(std::initializer_list<ByteView> fields);
ByteString sequenceOf(std::span<const ByteString> elements);
ByteString explicitTag(uint8_t number, ByteView encoding);
ByteString integer(int64_t number);
ByteString unsignedInteger(ByteView bigEndian);
ByteString octetString(ByteView bytes);
ByteString bitString(ByteView bytes);
ByteString null();
ByteString oid(std::string_view dotted);
ByteString algorithm(std::string_view dotted, ByteView parameters = {});

inline bool hasTag(ByteView encoding, uint8_t tag) {
    return !encoding.empty() && encoding[0] == tag;
}

// The content bytes of one value of definite length; a view into `encoding`.
ByteView contents(ByteView encoding);
// The encodings of the elements of a SEQUENCE and of a SET.
std::vector<ByteString> readSequence(ByteView encoding);
std::vector<ByteString> readSet(ByteView encoding);
// As readSequence, for a SEQUENCE that has from `least` to `most` fields.
std::vector<ByteString> readFields(ByteView encoding, size_t least, size_t most);
// The value inside an EXPLICIT tag; a view into `encoding`.
ByteView readExplicit(uint8_t number, ByteView encoding);
int64_t readInteger(ByteView encoding);
int readEnumerated(ByteView encoding);
// The big-endian magnitude, without leading zeros, of an INTEGER that is not negative.
ByteString readUnsignedInteger(ByteView encoding);
ByteString readOctetString(ByteView encoding);
ByteString readBitString(ByteView encoding);
std::string readOid(ByteView encoding);
int64_t readTime(ByteView encoding);
// Any string type as CP949 text.
std::string readText(ByteView encoding);

struct Algorithm {
    std::string oid;
    ByteString parameters;  // Their encoding; empty when absent.
};
Algorithm readAlgorithm(ByteView encoding);

struct Attribute {
    std::string oid;
    std::vector<ByteString> values;
};
Attribute readAttribute(ByteView encoding);

}  // namespace keystead::kit::der
