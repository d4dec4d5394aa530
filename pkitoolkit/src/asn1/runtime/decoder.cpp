// Signatures are checked over re-encodings, so inputs that encode alike must decode alike: were a
// padded serial number kept as it came, a CRL entry could be disguised under a valid signature.
#include <utility>

#include "pkitoolkit/src/asn1/runtime/codec.h"
#include "pkitoolkit/src/asn1/runtime/constraints.h"
#include "pkitoolkit/src/asn1/runtime/contents.h"
#include "pkitoolkit/src/asn1/runtime/reader.h"
#include "pkitoolkit/src/asn1/runtime/strings.h"

namespace asn1 {
namespace {

using platform::ByteView;
using platform::SecretBytes;

constexpr Tag kBitStringTag = 0x03;
constexpr Tag kOctetStringTag = 0x04;

bool accepts(const Type& type, Tag tag) {
    if (type.kind != Kind::Choice) {
        return type.tag == tag || type.kind == Kind::Any || type.kind == Kind::Open;
    }
    for (const Field& alternative : type.fields) {
        if (accepts(*alternative.type, tag)) {
            return true;
        }
    }
    return false;
}

bool isBitString(const Type& type) {
    return type.kind == Kind::BitString || type.kind == Kind::NamedBits;
}

void require(bool wellFormed, const Type& type) {
    if (!wellFormed) {
        fail(kMalformedValue, "Malformed value", type);
    }
}

template <typename Integer>
void decodeInteger(const Type& type, ByteView contents, void* value) {
    require(!contents.empty(), type);
    contents = shortestInteger(contents);
    int64_t number = contents[0] >= 0x80 ? -1 : 0;
    if (contents.size() < sizeof number) {
        for (const uint8_t byte : contents) {
            number = number * 256 + byte;
        }
    }
    if (contents.size() >= sizeof number || !std::in_range<Integer>(number)) {
        fail(kIntegerTooLarge, "Integer does not fit", type);
    }
    const auto narrow = static_cast<Integer>(number);
    std::memcpy(value, &narrow, sizeof narrow);
}

void requireBitString(const Type& type, ByteView contents) {
    require(!contents.empty() && contents[0] <= (contents.size() > 1 ? 7 : 0), type);
}

template <typename Char>
void decodeWideString(const Type& type, ByteView contents, WideString<Char>& string) {
    require(contents.size() % sizeof(Char) == 0, type);
    platform::SecretVector<Char> characters(contents.size() / sizeof(Char));
    for (size_t i = 0; i < contents.size(); ++i) {
        Char& character = characters[i / sizeof(Char)];
        character = static_cast<Char>(character << 8 | contents[i]);
    }
    string.set(characters.size(), characters.data());
}

void decodeLeaf(const Type& type, ByteView contents, void* value) {
    switch (type.kind) {
        case Kind::Boolean:
            require(contents.size() == 1, type);
            *static_cast<char*>(value) = contents[0] != 0 ? 1 : 0;
            return;
        case Kind::Null:
            return require(contents.empty(), type);
        case Kind::Int32:
            return decodeInteger<int32_t>(type, contents, value);
        case Kind::UInt16:
            return decodeInteger<uint16_t>(type, contents, value);
        case Kind::UInt32:
            return decodeInteger<uint32_t>(type, contents, value);
        case Kind::BitString:
        case Kind::NamedBits:
            requireBitString(type, contents);
            return static_cast<OssBitString*>(value)->set((contents.size() - 1) * 8 - contents[0],
                                                          contents.data() + 1);
        case Kind::BmpString:
            return decodeWideString(type, contents, *static_cast<OssBMPString*>(value));
        case Kind::UniversalString:
            return decodeWideString(type, contents, *static_cast<OssUniversalString*>(value));
        case Kind::HugeInteger:
            contents = shortestInteger(contents);
            [[fallthrough]];
        case Kind::UtcTime:
        case Kind::GeneralizedTime:
            require(!contents.empty(), type);
            break;
        case Kind::ObjectIdentifier:
            require(isObjectIdentifier(contents), type);
            break;
        default:
            break;
    }
    static_cast<Octets*>(value)->set(contents);
}

bool mayComeInSegments(const Type& type) {
    switch (type.kind) {
        case Kind::BitString:
        case Kind::NamedBits:
        case Kind::ByteString:
        case Kind::Utf8String:
        case Kind::BmpString:
        case Kind::UniversalString:
        case Kind::UtcTime:
        case Kind::GeneralizedTime:
            return true;
        default:
            return false;
    }
}

/// Decodes the elements of one level of nesting; each level has a decoder of its own.
class Decoder {
public:
    Decoder(ByteView input, Flags flags, int depth)
        : reader_(input, (flags & kRelaxed) != 0), flags_(flags), depth_(depth) {}

    void decodeNext(const Type& type, void* value) {
        if (reader_.atEnd()) {
            fail(kTruncated, "The input ends too early", type);
        }
        if (type.kind == Kind::Choice) {
            return decodeChoice(type, *static_cast<OssChoice*>(value));
        }
        if (!accepts(type, reader_.nextTag())) {
            fail(kUnexpectedTag, "Unexpected tag", type);
        }
        decodeElement(type, reader_.read(), value);
        if ((flags_ & kNoConstraints) == 0) {
            checkConstraints(type, value);
        }
    }

    /// Of a SEQUENCE whose fields are the whole input.
    void decodeFields(const Type& type, void* value) {
        if (type.kind != Kind::Sequence) {
            fail(kWrongPdu, "Only a SEQUENCE has fields", type);
        }
        decodeSequence(type, value);
        if ((flags_ & kNoConstraints) == 0) {
            checkConstraints(type, value);
        }
    }

private:
    Decoder enter(const Type& type, const Element& element) const {
        require(element.constructed, type);
        if (depth_ >= kMaxNesting) {
            fail(kNestedTooDeeply, "Values are nested too deeply", type);
        }
        Decoder inner(element.contents, flags_, depth_ + 1);
        inner.key_ = key_;
        return inner;
    }

    void requireEnd(const Type& type) const {
        if (!reader_.atEnd()) {
            fail(kUnexpectedTag, "Unexpected element", type);
        }
    }

    bool nextIs(const Field& field) const {
        return !reader_.atEnd() && accepts(*field.type, reader_.nextTag());
    }

    /// The index of the field that the next element belongs to.
    size_t findField(const Type& type) const {
        for (size_t i = 0; i < type.fields.size(); ++i) {
            if (nextIs(type.fields[i])) {
                return i;
            }
        }
        fail(kUnexpectedTag, "Unexpected tag", type);
    }

    void decodeElement(const Type& type, const Element& element, void* value) const {
        switch (type.kind) {
            case Kind::Any:
                return static_cast<Octets*>(value)->set(element.whole);
            case Kind::Open:
                return decodeOpen(type, element.whole, *static_cast<OssOpen*>(value));
            case Kind::Sequence:
                return enter(type, element).decodeSequence(type, value);
            case Kind::Set:
                return enter(type, element).decodeSet(type, value);
            case Kind::SequenceOf:
            case Kind::SetOf:
                return enter(type, element).decodeList(type, value);
            case Kind::Explicit:
                return enter(type, element).decodeTagged(type, value);
            default:
                return element.constructed ? decodeLeaf(type, joined(type, element), value)
                                           : decodeLeaf(type, element.contents, value);
        }
    }

    void decodeTagged(const Type& type, void* value) {
        decodeNext(*type.inner, value);
        requireEnd(type);
    }

    void decodeChoice(const Type& type, OssChoice& choice) {
        const size_t index = findField(type);
        const Type& chosen = *type.fields[index].type;
        Box& alternative = Access::alternative(choice);
        alternative = Box(static_cast<int>(index + 1), chosen.ops->create(), *chosen.ops);
        decodeNext(chosen, alternative.get());
    }

    void decodeField(const Field& field, void* value) {
        void* member = static_cast<std::byte*>(value) + field.offset;
        decodeNext(*field.type, member);
        Access::mask(*static_cast<Sequence*>(value)) |= field.bit;
        if (field.isKey) {
            key_ = static_cast<const Octets*>(member)->text();
        }
    }

    static void allowAbsent(const Type& type, const Field& field) {
        if (field.presence == Presence::Mandatory) {
            fail(kMissingValue, std::string("Missing ") + field.name, type);
        }
    }

    void decodeSequence(const Type& type, void* value) {
        for (const Field& field : type.fields) {
            if (nextIs(field)) {
                decodeField(field, value);
            } else {
                allowAbsent(type, field);
            }
        }
        requireEnd(type);
    }

    void decodeSet(const Type& type, void* value) {
        uint32_t seen = 0;
        while (!reader_.atEnd()) {
            const size_t index = findField(type);
            require((seen >> index & 1) == 0, type);
            seen |= 1U << index;
            decodeField(type.fields[index], value);
        }
        for (size_t i = 0; i < type.fields.size(); ++i) {
            if ((seen >> i & 1) == 0) {
                allowAbsent(type, type.fields[i]);
            }
        }
    }

    void decodeList(const Type& type, void* list) {
        while (!reader_.atEnd()) {
            decodeNext(*type.inner, type.list->append(list));
        }
    }

    void decodeOpen(const Type& type, ByteView encoding, OssOpen& open) const {
        open.set_encoded(encoding);
        if ((flags_ & kAutomatic) == 0) {
            return;
        }
        for (const SetMember& member : type.objectSet) {
            if (member.identifier == key_) {
                Access::decoded(open) = tryToDecode(member.pdu, encoding);
                return;
            }
        }
    }

    /// An open value that does not fit its type stays encoded, and the value around it stands.
    Box tryToDecode(uint16_t pdu, ByteView encoding) const {
        const Type& type = *findPdu(pdu);
        Box value(pdu, type.ops->create(), *type.ops);
        try {
            Decoder(encoding, flags_, depth_).decodeNext(type, value.get());
            return value;
        } catch (const Failure&) {
            return {};
        }
    }

    /// The contents that a constructed string would have in its primitive form.
    SecretBytes joined(const Type& type, const Element& element) const {
        require((flags_ & kRelaxed) != 0 && mayComeInSegments(type), type);
        SecretBytes contents(isBitString(type) ? 1 : 0);
        contents.reserve(element.contents.size());
        enter(type, element).appendSegments(type, contents);
        return contents;
    }

    void appendSegments(const Type& type, SecretBytes& contents) {
        while (!reader_.atEnd()) {
            const Element segment = reader_.read();
            require(segment.tag == (isBitString(type) ? kBitStringTag : kOctetStringTag), type);
            if (segment.constructed) {
                enter(type, segment).appendSegments(type, contents);
                continue;
            }
            ByteView bytes = segment.contents;
            if (isBitString(type)) {
                requireBitString(type, bytes);
                require(contents[0] == 0, type);  // Only the last segment may have unused bits.
                contents[0] = bytes[0];
                bytes = bytes.subspan(1);
            }
            contents.insert(contents.end(), bytes.begin(), bytes.end());
        }
    }

    Reader reader_;
    Flags flags_;
    int depth_;
    std::string_view key_;  // The identifier that selects the type of the next open value.
};

}  // namespace

void decode(const Type& type, ByteView input, Flags flags, void* value) {
    Decoder decoder(input, flags, 0);
    if ((flags & kFieldsOnly) != 0) {
        return decoder.decodeFields(type, value);
    }
    decoder.decodeNext(type, value);
}

}  // namespace asn1
