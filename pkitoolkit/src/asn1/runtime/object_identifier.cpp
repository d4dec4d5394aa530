#include "pkitoolkit/src/asn1/runtime/object_identifier.h"

#include <algorithm>
#include <optional>

#include "pkitoolkit/src/asn1/runtime/contents.h"

namespace {

// The longest arcs in use are UUIDs (X.667), which just fit.
__extension__ using Arc = unsigned __int128;

constexpr uint8_t kMoreFollows = 0x80;
constexpr Arc kArcsPerRoot = 40;
constexpr Arc kLastRoot = 2;

std::optional<Arc> parseArc(std::string_view digits) {
    Arc arc = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9' || __builtin_mul_overflow(arc, 10U, &arc) ||
            __builtin_add_overflow(arc, static_cast<unsigned>(digit - '0'), &arc)) {
            return std::nullopt;
        }
    }
    return digits.empty() ? std::nullopt : std::optional(arc);
}

void appendBase128(platform::Bytes& contents, Arc arc, uint8_t flag = 0) {
    if (arc >= 0x80) {
        appendBase128(contents, arc >> 7, kMoreFollows);
    }
    contents.push_back(static_cast<uint8_t>(arc & 0x7F) | flag);
}

void appendDecimal(std::string& text, Arc arc) {
    if (arc >= 10) {
        appendDecimal(text, arc / 10);
    }
    text += static_cast<char>('0' + arc % 10);
}

std::optional<platform::Bytes> contentsOf(std::string_view dotted) {
    if (dotted.size() < 3 || dotted[0] < '0' || dotted[0] > '2' || dotted[1] != '.') {
        return std::nullopt;
    }
    const Arc root = static_cast<unsigned>(dotted[0] - '0');
    platform::Bytes contents;
    for (size_t start = 2; start <= dotted.size();) {
        const size_t end = std::min(dotted.find('.', start), dotted.size());
        auto arc = parseArc(dotted.substr(start, end - start));
        if (!arc) {
            return std::nullopt;
        }
        if (contents.empty() && ((root < kLastRoot && *arc >= kArcsPerRoot) ||
                                 __builtin_add_overflow(*arc, root * kArcsPerRoot, &*arc))) {
            return std::nullopt;
        }
        appendBase128(contents, *arc);
        start = end + 1;
    }
    return contents;
}

}  // namespace

int OssEncOID::setDotValNotation(std::string_view dotted) {
    const auto contents = contentsOf(dotted);
    if (!contents) {
        return oss_call_error(asn1::kMalformedValue);
    }
    set(*contents);
    return 0;
}

std::string OssEncOID::getDotValNotation() const {
    std::string dotted;
    if (!asn1::isObjectIdentifier(bytes())) {
        return dotted;
    }
    Arc arc = 0;
    for (const uint8_t byte : bytes()) {
        arc = arc << 7 | (byte & 0x7FU);
        if ((byte & kMoreFollows) != 0) {
            continue;
        }
        if (dotted.empty()) {
            const Arc root = std::min(arc / kArcsPerRoot, kLastRoot);
            appendDecimal(dotted, root);
            arc -= root * kArcsPerRoot;
        }
        dotted += '.';
        appendDecimal(dotted, arc);
        arc = 0;
    }
    return dotted;
}
