/*
 * Builds and takes apart single ASN.1 values. Most writers end in value(), which puts a header
 * before contents that are already encoded, so nested structures are built from the inside out by
 * concatenation. The readers take one encoding and mostly decode it through an OpenSSL template
 * into a copy; those based on contents() work on the input in place.
 */
#include "keystead/kit/der.h"

#include <utility>

#include <openssl/objects.h>

#include "keystead/kit/asn1.h"

namespace keystead::kit::der {
namespace {

ByteString header(uint8_t tag, size_t length) {
    // One byte of tag, one that counts the length bytes, and up to four of those for a length that
    // fits an int. This holds for tag numbers below 31, which need no further byte.
    constexpr size_t kLongestHeader = 6;
    uint8_t bytes[kLongestHeader];
    uint8_t* end = bytes;
    // Splits the tag byte into the constructed bit, the number and the class. Tag 30 with length
    // 300 gives 30 82 01 2C.
    ASN1_put_object(&end, (tag & V_ASN1_CONSTRUCTED) ? 1 : 0, intSize(length),
                    tag & V_ASN1_PRIMITIVE_TAG, tag & V_ASN1_PRIVATE);
    return ByteString(ByteView(bytes, static_cast<size_t>(end - bytes)));
}

template <class Parts>
ByteString concatenate(const Parts& parts) {
    size_t size = 0;
    for (const auto& part : parts) {
        size += part.size();
    }
    ByteString result;
    result.reserve(size);
    for (const auto& part : parts) {
        result.append(ByteView(part));
    }
    return result;
}

ByteString readString(const ASN1_ITEM* item, ByteView encoding) {
    return ByteString(asn1::view(asn1::decode<ASN1_STRING>(item, encoding).get()));
}

std::vector<ByteString> readElements(const ASN1_ITEM* item, ByteView encoding) {
    return asn1::encodeEach(asn1::decode<ASN1_SEQUENCE_ANY>(item, encoding).get());
}

}  // namespace

ByteString concat(std::initializer_list<ByteView> parts) {
    return concatenate(parts);
}

ByteString join(std::span<const ByteString> parts) {
    return concatenate(parts);
}

ByteString value(uint8_t tag, ByteView contents) {
    return concat({header(tag, contents.size()), contents});
}

ByteString sequence(std::initializer_list<ByteView> fields) {
    return value(kSequence, concat(fields));
}

ByteString sequenceOf(std::span<const ByteString> elements) {
    return value(kSequence, join(elements));
}

ByteString explicitTag(uint8_t number, ByteView encoding) {
    return value(constructedTag(number), encoding);
}

ByteString integer(int64_t number) {
    const auto result = asn1::create<ASN1_INTEGER>(ASN1_ITEM_rptr(ASN1_INTEGER));
    check(ASN1_INTEGER_set_int64(result.get(), number), "cannot encode an integer");
    return asn1::encode(ASN1_ITEM_rptr(ASN1_INTEGER), result.get());
}

ByteString unsignedInteger(ByteView bigEndian) {
    // Leading zeros go first, then one is put back where the value would read as negative or have
    // no byte at all: 00 80 becomes 02 02 00 80, 7F becomes 02 01 7F, and empty input becomes 02
    // 01 00.
    while (!bigEndian.empty() && bigEndian.front() == 0) {
        bigEndian = bigEndian.subspan(1);
    }
    const bool needsSignByte = bigEndian.empty() || (bigEndian.front() & 0x80) != 0;
    return value(kInteger, concat({ByteString::zeros(needsSignByte ? 1 : 0), bigEndian}));
}

ByteString octetString(ByteView bytes) {
    return value(kOctetString, bytes);
}

ByteString bitString(ByteView bytes) {
    // The zero byte in front is the number of unused bits, so only whole bytes can be written.
    return value(kBitString, concat({ByteString::zeros(1), bytes}));
}

ByteString null() {
    return value(kNull, {});
}

ByteString oid(std::string_view dotted) {
    // The 1 admits dotted numbers only, not OpenSSL's names. The copy is needed because a
    // string_view need not end in a null byte.
    const Handle<ASN1_OBJECT, ASN1_OBJECT_free> object(
        check(OBJ_txt2obj(std::string(dotted).c_str(), 1), "not an object identifier"));
    return asn1::encode(ASN1_ITEM_rptr(ASN1_OBJECT), object.get());
}

ByteString algorithm(std::string_view dotted, ByteView parameters) {
    // Empty parameters add nothing, which leaves the field out; a NULL has to be passed as null().
    // readAlgorithm keeps the same difference.
    return sequence({oid(dotted), parameters});
}

// Returns a view into `encoding`, which must outlive it. The tag is not looked at, so callers test
// it themselves.
ByteView contents(ByteView encoding) {
    require(!encoding.empty(), "no data to decode");
    const uint8_t* next = encoding.data();
    long length = 0;
    int tag = 0;
    int tagClass = 0;
    const int form = ASN1_get_object(&next, &length, &tag, &tagClass, intSize(encoding.size()));
    // Once the constructed bit is masked out, what remains is the error bit or the mark of an
    // indefinite length: 0x20 passes, 0x21 does not.
    check((form & ~V_ASN1_CONSTRUCTED) == 0, "not a value of definite length");
    require(next + length == encoding.data() + encoding.size(), "bytes follow the encoded value");
    return {next, static_cast<size_t>(length)};
}

std::vector<ByteString> readSequence(ByteView encoding) {
    return readElements(ASN1_ITEM_rptr(ASN1_SEQUENCE_ANY), encoding);
}

std::vector<ByteString> readSet(ByteView encoding) {
    return readElements(ASN1_ITEM_rptr(ASN1_SET_ANY), encoding);
}

std::vector<ByteString> readFields(ByteView encoding, size_t least, size_t most) {
    auto fields = readSequence(encoding);
    // Both bounds are inclusive. Callers index the fields without further tests, relying on
    // `least`.
    require(fields.size() >= least && fields.size() <= most, "wrong number of fields");
    return fields;
}

ByteView readExplicit(uint8_t number, ByteView encoding) {
    require(hasTag(encoding, constructedTag(number)), "wrong tag");
    return contents(encoding);
}

int64_t readInteger(ByteView encoding) {
    const auto decoded = asn1::decode<ASN1_INTEGER>(ASN1_ITEM_rptr(ASN1_INTEGER), encoding);
    return asn1::numberOf(decoded.get());
}

int readEnumerated(ByteView encoding) {
    const auto decoded = asn1::decode<ASN1_ENUMERATED>(ASN1_ITEM_rptr(ASN1_ENUMERATED), encoding);
    const long number = ASN1_ENUMERATED_get(decoded.get());
    // A long may be wider than an int, and the cast below would then change the number.
    require(std::in_range<int>(number), "unknown enumerated value");
    return static_cast<int>(number);
}

ByteString readUnsignedInteger(ByteView encoding) {
    // Read in place: OpenSSL would not wipe its copy of a private value.
    require(hasTag(encoding, kInteger), "not an integer");
    ByteView magnitude = contents(encoding);
    // The sign is tested before zeros are dropped, since afterwards 02 02 00 80, which is 128,
    // would look negative. Zero comes back as an empty string, which unsignedInteger turns into 02
    // 01 00 again.
    require(!magnitude.empty() && (magnitude.front() & 0x80) == 0, "not an unsigned integer");
    while (!magnitude.empty() && magnitude.front() == 0) {
        magnitude = magnitude.subspan(1);
    }
    return ByteString(magnitude);
}

ByteString readOctetString(ByteView encoding) {
    return readString(ASN1_ITEM_rptr(ASN1_OCTET_STRING), encoding);
}

ByteString readBitString(ByteView encoding) {
    return readString(ASN1_ITEM_rptr(ASN1_BIT_STRING), encoding);
}

std::string readOid(ByteView encoding) {
    return asn1::oidOf(asn1::decode<ASN1_OBJECT>(ASN1_ITEM_rptr(ASN1_OBJECT), encoding).get());
}

int64_t readTime(ByteView encoding) {
    return asn1::secondsOf(asn1::decode<ASN1_TIME>(ASN1_ITEM_rptr(ASN1_TIME), encoding).get());
}

std::string readText(ByteView encoding) {
    return asn1::textOf(asn1::decode<ASN1_STRING>(ASN1_ITEM_rptr(ASN1_PRINTABLE), encoding).get());
}

Algorithm readAlgorithm(ByteView encoding) {
    const auto fields = readFields(encoding, 1, 2);
    return {readOid(fields[0]), fields.size() == 2 ? fields[1] : ByteString()};
}

Attribute readAttribute(ByteView encoding) {
    const auto fields = readFields(encoding, 2, 2);
    // The values keep the order of the encoding, and an empty SET gives an empty list, so a first
    // value is not certain to exist.
    return {readOid(fields[0]), readSet(fields[1])};
}

}  // namespace keystead::kit::der
