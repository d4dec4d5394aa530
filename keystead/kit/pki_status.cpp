/*
 * Reads a status code and its optional texts from a DER structure, field by field in encoded
 * order.
 */
#include "keystead/kit/pki_status.h"

#include <utility>

#include "keystead/kit/field_reader.h"

namespace keystead::kit {

PkiStatus PkiStatus::decode(ByteView encoding) {
    der::FieldReader fields(encoding);
    const int64_t code = der::readInteger(fields.next());
    // Must precede the cast below, which with a 32-bit int would turn 4294967296 into 0, the
    // accepted status.
    require(std::in_range<int>(code), "unknown status");
    const auto texts = fields.nextIf(der::kSequence);
    return {static_cast<int>(code), texts ? readFreeText(*texts) : std::vector<std::string>()};
}

std::vector<std::string> readFreeText(ByteView encoding) {
    std::vector<std::string> texts;
    for (const ByteString& text : der::readSequence(encoding)) {
        texts.push_back(der::readText(text));
    }
    return texts;
}

}  // namespace keystead::kit
