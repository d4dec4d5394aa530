// Walks the fields of a DER SEQUENCE that has optional ones. Throws kit::Error.
#pragma once

#include <optional>
#include <vector>

#include "keystead/kit/der.h"
#include "keystead/kit/error.h"

namespace keystead::kit::der {

// What it returns is valid as long as the reader.
class FieldReader {
public:
    explicit FieldReader(ByteView sequence) : fields_(readSequence(sequence)) {}

    ByteView next() {
        require(position_ < fields_.size(), "a field is missing");
        return fields_[position_++];
    }

    std::optional<ByteView> nextIf(uint8_t tag) {
        const bool present = position_ < fields_.size() && hasTag(fields_[position_], tag);
        return present ? std::optional(next()) : std::nullopt;
    }

    // The value inside the next field, when that has the EXPLICIT tag.
    std::optional<ByteView> nextExplicit(uint8_t number) {
        const auto field = nextIf(constructedTag(number));
        return field ? std::optional(contents(*field)) : std::nullopt;
    }

    // The next field under its universal tag, when it has the IMPLICIT tag.
    std::optional<ByteString> nextImplicit(uint8_t number, uint8_t universalTag) {
        const bool constructed = universalTag == kSequence || universalTag == kSet;
        const auto field = nextIf(constructed ? constructedTag(number) : primitiveTag(number));
        return field ? std::optional(value(universalTag, contents(*field))) : std::nullopt;
    }

private:
    std::vector<ByteString> fields_;
    size_t position_ = 0;
};

}  // namespace keystead::kit::der
