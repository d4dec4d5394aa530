/*
 * Turns a value into DER by walking its Type table recursively and appending to one growing
 * buffer. A choice, ANY or open value adds no tag of its own; other kinds get a tag, a placeholder
 * for the length, their contents, which may recurse, and then the real length. A hole writes
 * nothing, but its position is kept and its size counts in the lengths around it, so the output
 * can be split there. An Encoder serves for one run, which may give its buffer away.
 */
#include <algorithm>
#include <bit>
#include <optional>
#include <vector>

#include "pkitoolkit/src/asn1/runtime/codec.h"
#include "pkitoolkit/src/asn1/runtime/constraints.h"
#include "pkitoolkit/src/asn1/runtime/contents.h"
#include "pkitoolkit/src/asn1/runtime/reader.h"
#include "pkitoolkit/src/asn1/runtime/strings.h"

namespace asn1 {
namespace {

using platform::ByteView;
using platform::SecretBytes;

constexpr uint8_t kLongForm = 0x80;

bool isConstructed(Kind kind) {
    return kind == Kind::Sequence || kind == Kind::Set || kind == Kind::SequenceOf ||
           kind == Kind::SetOf || kind == Kind::Explicit;
}

// An OptionalTime is judged by the value itself, empty meaning absent; the presence mask is not
// consulted for it.
bool isPresent(const Field& field, const Sequence& sequence, const void* member) {
    if (field.presence == Presence::OptionalTime) {
        return !static_cast<const Octets*>(member)->empty();
    }
    return field.presence == Presence::Mandatory || (sequence.presence_mask() & field.bit) != 0;
}

ByteView bytesOf(const void* value) {
    return static_cast<const Octets*>(value)->bytes();
}

// For kinds whose contents cannot be empty. Byte and text strings bypass it, since having no bytes
// is valid for them.
ByteView requireSet(const Type& type, ByteView bytes) {
    if (bytes.empty()) {
        fail(kMissingValue, "No value", type);
    }
    return bytes;
}

/// Writes DER (X.690, clauses 10 and 11), leaving out the contents of the hole if there is one.
class Encoder {
public:
    Encoder(Flags flags, const Hole& hole)
        : checked_((flags & kNoConstraints) == 0),
          fieldsOnly_((flags & kFieldsOnly) != 0),
          hole_(hole) {}

    Cut run(const Type& type, const void* value) && {
        if (fieldsOnly_) {
            writeFieldsOnly(type, value);
        } else {
            write(type, value);
        }
        // A hole inside an absent optional component, for example, is never reached. Without this
        // check the caller would get an encoding with no gap in it.
        if (hole_.value != nullptr && !holeAt_) {
            fail(kMissingValue, "The hole is not part of the value", type);
        }
        if (!holeAt_) {
            return {std::move(out_), {}};
        }
        const ByteView whole(out_);
        return {platform::toSecret(whole.first(*holeAt_)),
                platform::toSecret(whole.subspan(*holeAt_))};
    }

private:
    // Leaves out the outer tag and length, so the result is the components back to back. A SET is
    // refused too.
    void writeFieldsOnly(const Type& type, const void* value) {
        if (type.kind != Kind::Sequence) {
            fail(kWrongPdu, "Only a SEQUENCE has fields", type);
        }
        if (checked_) {
            checkConstraints(type, value);
        }
        writeFields(type, value);
    }

    void write(const Type& type, const void* value) {
        // The kind is tested as well as the address, because an explicit tag shares its address
        // with the inner value and must still be written. In an ANY the hole stands for a whole
        // element, so it gets no tag or length here.
        if (value == hole_.value && type.kind == Kind::Any) {
            return markHole(type, bytesOf(value).empty());
        }
        // kNoConstraints skips just this call; the checks for missing and malformed values further
        // down still run.
        if (checked_) {
            checkConstraints(type, value);
        }
        switch (type.kind) {
            case Kind::Choice:
                return writeChoice(type, *static_cast<const OssChoice*>(value));
            case Kind::Any:
                return writeEncoded(type, bytesOf(value));
            case Kind::Open:
                return writeOpen(type, *static_cast<const OssOpen*>(value));
            default:
                return writeTagged(type, value);
        }
    }

    void writeChoice(const Type& type, const OssChoice& choice) {
        const Box& alternative = Access::alternative(choice);
        if (alternative.get() == nullptr) {
            fail(kMissingValue, "No alternative chosen", type);
        }
        // Alternatives are numbered from 1, so number 2 is fields[1].
        write(*type.fields[alternative.number() - 1].type, alternative.get());
    }

    void writeEncoded(const Type& type, ByteView encoding) {
        // Rejects trailing bytes and also a truncated element, whose size comes back as 0 and
        // cannot match because empty input has already failed.
        if (sizeOfFirstElement(requireSet(type, encoding)) != encoding.size()) {
            fail(kMalformedValue, "Not one encoded value", type);
        }
        append(encoding);
    }

    void writeOpen(const Type& type, const OssOpen& open) {
        // An encoding that is present wins over the decoded value and is copied as it stands.
        if (open.has_decoded() && !open.has_encoded()) {
            write(*findPdu(open.get_index()), Access::decoded(open).get());
        } else {
            writeEncoded(type, open.encoded());
        }
    }

    void writeTagged(const Type& type, const void* value) {
        out_.push_back(isConstructed(type.kind) ? type.tag | kConstructed : type.tag);
        out_.push_back(0);
        const size_t start = out_.size();
        writeContents(type, value);
        fillInLength(start);
    }

    /// One byte was left for the length; a longer one moves the contents.
    void fillInLength(size_t start) {
        // The hole's bytes are not in out_ but belong to the length. For a length of 300,
        // bit_width is 9 and count is 2, giving 82 01 2C; 127 still fits the single byte.
        const bool holds = holdsHole(start);
        uint64_t length = out_.size() - start + (holds ? hole_.size : 0);
        if (length < kLongForm) {
            out_[start - 1] = static_cast<uint8_t>(length);
            return;
        }
        const size_t count = (std::bit_width(length) + 7) / 8;
        out_[start - 1] = static_cast<uint8_t>(kLongForm | count);
        out_.insert(out_.begin() + static_cast<std::ptrdiff_t>(start), count, 0);
        for (size_t i = count; i > 0; --i, length >>= 8) {
            out_[start + i - 1] = static_cast<uint8_t>(length);
        }
        // The length bytes went in before the hole, so its position shifts with the contents. A
        // 200-byte hole in otherwise empty contents gives 81 C8 and moves by one.
        if (holds) {
            *holeAt_ += count;
        }
    }

    /// Whether what was written from `start` on has the hole in it.
    bool holdsHole(size_t start) const { return holeAt_ && *holeAt_ >= start; }

    // Reaching the hole twice is an error, since the output is split at one position.
    void markHole(const Type& type, bool empty) {
        if (holeAt_ || !empty) {
            fail(kMalformedValue, "The hole is not empty", type);
        }
        holeAt_ = out_.size();
    }

    void writeContents(const Type& type, const void* value) {
        switch (type.kind) {
            case Kind::Null:
                return;
            case Kind::Boolean:
                // DER allows just FF for TRUE, so other nonzero values are normalised.
                return out_.push_back(*static_cast<const char*>(value) != 0 ? 0xFF : 0x00);
            case Kind::Int32:
            case Kind::UInt16:
            case Kind::UInt32:
                return append(OssHugeInt(loadInteger(type, value)).bytes());
            case Kind::HugeInteger:
                return append(shortestInteger(requireSet(type, bytesOf(value))));
            case Kind::BitString:
            case Kind::NamedBits:
                return writeBits(type, *static_cast<const OssBitString*>(value));
            case Kind::BmpString:
                return writeWide(static_cast<const OssBMPString*>(value)->characters());
            case Kind::UniversalString:
                return writeWide(static_cast<const OssUniversalString*>(value)->characters());
            case Kind::ObjectIdentifier:
                return writeIdentifier(type, requireSet(type, bytesOf(value)));
            case Kind::UtcTime:
            case Kind::GeneralizedTime:
                return append(requireSet(type, bytesOf(value)));
            case Kind::Sequence:
            case Kind::Set:  // The generator makes sure that its fields are in the order of tags.
                return writeFields(type, value);
            case Kind::SequenceOf:
                // The tag and length byte are already in place, so this hole stands for the
                // contents alone, unlike one in an ANY.
                return value == hole_.value
                           ? markHole(type, static_cast<const OssList*>(value)->empty())
                           : writeElements(type, value);
            case Kind::SetOf:
                return writeSortedElements(type, value);
            case Kind::Explicit:
                return write(*type.inner, value);
            case Kind::ByteString:
                return value == hole_.value ? markHole(type, bytesOf(value).empty())
                                            : append(bytesOf(value));
            default:
                return append(bytesOf(value));
        }
    }

    // The contents start with the number of unused bits in the last byte. Trailing zero bits carry
    // no meaning in a named bit list and DER drops them; in a plain bit string they count. Nine
    // named bits whose last set one is at index 2 shrink to length 3: one byte, 5 unused. An empty
    // value gives a single 0.
    void writeBits(const Type& type, const OssBitString& bits) {
        size_t length = bits.length();
        while (type.kind == Kind::NamedBits && length > 0 && !bits.bit(length - 1)) {
            --length;
        }
        const size_t byteCount = (length + 7) / 8;
        out_.push_back(static_cast<uint8_t>(byteCount * 8 - length));
        append(bits.bytes().first(byteCount));
    }

    template <typename Char>
    void writeWide(std::span<const Char> characters) {
        for (const Char character : characters) {
            // Most significant byte first, whatever the host's order: a two-byte 0x20AC becomes 20
            // AC.
            for (size_t i = sizeof(Char); i > 0; --i) {
                out_.push_back(static_cast<uint8_t>(character >> (8 * (i - 1))));
            }
        }
    }

    void writeIdentifier(const Type& type, ByteView contents) {
        if (!isObjectIdentifier(contents)) {
            fail(kMalformedValue, "Malformed value", type);
        }
        append(contents);
    }

    void writeFields(const Type& type, const void* value) {
        for (const Field& field : type.fields) {
            const void* member = static_cast<const std::byte*>(value) + field.offset;
            if (!isPresent(field, *static_cast<const Sequence*>(value), member)) {
                continue;
            }
            const size_t start = out_.size();
            write(*field.type, member);
            // DER omits a component equal to its DEFAULT, so it is encoded first, compared with
            // the stored DER and cut off again on a match. A component with the hole in it is
            // incomplete and cannot be compared. Without a DEFAULT the stored text is empty, so
            // written bytes stay.
            if (!holdsHole(start) &&
                platform::asText(ByteView(out_).subspan(start)) == field.defaultEncoding) {
                out_.resize(start);
            }
        }
    }

    void writeElements(const Type& type, const void* value) {
        const auto& list = *static_cast<const OssList*>(value);
        for (void* position = list.first(); position != nullptr; position = list.next(position)) {
            write(*type.inner, type.list->elementAt(value, position));
        }
    }

    void writeSortedElements(const Type& type, const void* value) {
        const size_t start = out_.size();
        writeElements(type, value);
        // Fewer than two elements need no sorting, which is why a hole is still accepted in a lone
        // element.
        if (static_cast<const OssList*>(value)->size() < 2) {
            return;
        }
        if (holdsHole(start)) {
            fail(kMalformedValue, "A hole cannot be sorted", type);
        }
        // The sorted views point into this copy; views into out_ would be overwritten while the
        // elements are written back. Reading the bytes again recovers the element boundaries,
        // which writeElements does not record.
        const SecretBytes unsorted = platform::toSecret(ByteView(out_).subspan(start));
        std::vector<std::string_view> elements;
        for (Reader reader(unsorted, true); !reader.atEnd();) {
            elements.push_back(platform::asText(reader.read().whole));
        }
        // DER orders a SET OF by the encodings, not by the values' meaning: 02 01 03 goes before
        // 02 01 05.
        std::sort(elements.begin(), elements.end());  // Texts compare as unsigned bytes.
        out_.resize(start);
        for (const std::string_view element : elements) {
            append(platform::asBytes(element));
        }
    }

    void append(ByteView bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

    bool checked_;
    bool fieldsOnly_;
    Hole hole_;
    std::optional<size_t> holeAt_;
    SecretBytes out_;
};

}  // namespace

SecretBytes encode(const Type& type, const void* value, Flags flags) {
    return std::move(Encoder(flags, {}).run(type, value).head);
}

Cut encodeAround(const Type& type, const void* value, const Hole& hole, Flags flags) {
    return Encoder(flags, hole).run(type, value);
}

}  // namespace asn1
