#include "pkitoolkit/src/pkcs/cms/content.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "pkitoolkit/src/crypto/message_digest.h"
#include "pkitoolkit/src/pkcs/cms/codes.h"
#include "pkitoolkit/src/pkcs/common.h"

namespace pkitoolkit::cms {

namespace {

constinit const Logger kLog{"Content"};

struct FileRange {
    std::string path;
    uint64_t offset = 0;
    uint64_t size = 0;
    bool segmented = false;  // Primitive OCTET STRINGs, whose contents are the content.
};

constexpr size_t kChunk = size_t{1} << 20;

[[noreturn]] void failShort() {
    kLog.fail<QMPKI::NullPointerException>(kContentMissing, "원문 파일이 길이보다 짧습니다."_ko);
}

/// Feeds `size` bytes of the file from where it stands to the engine.
void digestBytes(MessageDigest& engine, std::ifstream& file, uint64_t size,
                 std::vector<char>& chunk) {
    for (uint64_t left = size; left > 0;) {
        const auto wanted = static_cast<std::streamsize>(std::min<uint64_t>(left, kChunk));
        if (!file.read(chunk.data(), wanted)) {
            failShort();
        }
        engine.update(reinterpret_cast<const unsigned char*>(chunk.data()),
                      static_cast<int>(wanted));
        left -= static_cast<uint64_t>(wanted);
    }
}

/// The length of the primitive OCTET STRING whose header the file stands at, after which it then
/// stands; at most `left` with its header.
uint64_t segmentLength(std::ifstream& file, uint64_t left) {
    unsigned char header[10] = {};
    if (left < 2 || !file.read(reinterpret_cast<char*>(header), 2) || header[0] != 0x04) {
        failShort();
    }
    uint64_t length = header[1];
    uint64_t used = 2;
    if ((length & 0x80) != 0) {
        const auto count = static_cast<size_t>(length & 0x7F);
        if (count == 0 || count > 8 || left < 2 + count ||
            !file.read(reinterpret_cast<char*>(header + 2), static_cast<std::streamsize>(count))) {
            failShort();
        }
        length = 0;
        for (size_t index = 0; index < count; ++index) {
            length = length << 8 | header[2 + index];
        }
        used += count;
    }
    if (length > left - used) {
        failShort();
    }
    return length;
}

ByteArray digestOfRange(const OssEncOID& algorithm, const FileRange& range) {
    const std::unique_ptr<MessageDigest> engine(
        MessageDigest::getInstanceByOID(algorithm.getDotValNotation().c_str()));
    std::ifstream file(range.path, std::ios::binary);
    file.seekg(static_cast<std::streamoff>(range.offset));
    std::vector<char> chunk(kChunk);
    if (!range.segmented) {
        digestBytes(*engine, file, range.size, chunk);
    }
    for (uint64_t at = 0; range.segmented && at < range.size;) {
        const uint64_t length = segmentLength(file, range.size - at);
        digestBytes(*engine, file, length, chunk);
        at = static_cast<uint64_t>(file.tellg()) - range.offset;
    }
    ByteArray value;
    engine->digest(&value);
    return value;
}

}  // namespace

struct Content::Shared {
    std::variant<ByteArray, OssString, FileRange> owner;
    std::map<std::string, ByteArray> digests;
    bool standsIn = false;
};

Content::Content(ByteArray bytes) : shared_(std::make_shared<Shared>()) {
    shared_->owner.emplace<ByteArray>(std::move(bytes));
}

Content Content::takenFrom(OssString& field) {
    Content content;
    content.shared_->owner.emplace<OssString>(std::exchange(field, {}));
    return content;
}

Content Content::inFile(std::string path, uint64_t offset, uint64_t size) {
    Content content;
    content.shared_->owner.emplace<FileRange>(FileRange{std::move(path), offset, size});
    content.shared_->standsIn = true;
    return content;
}

Content Content::inFileSegments(std::string path, uint64_t offset, uint64_t size) {
    Content content = inFile(std::move(path), offset, size);
    std::get<FileRange>(content.shared_->owner).segmented = true;
    return content;
}

Content Content::standingIn(ByteArray bytes) {
    Content content(std::move(bytes));
    content.shared_->standsIn = true;
    return content;
}

platform::ByteView Content::bytes() const {
    if (const auto* array = std::get_if<ByteArray>(&shared_->owner)) {
        return array->view();
    }
    if (const auto* field = std::get_if<OssString>(&shared_->owner)) {
        return field->bytes();
    }
    return {};
}

uint64_t Content::size() const {
    const auto* range = std::get_if<FileRange>(&shared_->owner);
    return range != nullptr ? range->size : bytes().size();
}

bool Content::inFile() const {
    return std::holds_alternative<FileRange>(shared_->owner);
}

bool Content::standsIn() const {
    return shared_->standsIn;
}

bool Content::equals(platform::ByteView other) const {
    return platform::asText(bytes()) == platform::asText(other);
}

const ByteArray& Content::digest(const OssEncOID& algorithm) const {
    ByteArray& value = shared_->digests[algorithm.getDotValNotation()];
    if (value.isEmpty()) {
        const auto* range = std::get_if<FileRange>(&shared_->owner);
        value = range != nullptr ? digestOfRange(algorithm, *range) : digestOf(algorithm, bytes());
    }
    return value;
}

ByteArray digestOf(const OssEncOID& algorithm, platform::ByteView bytes) {
    const std::unique_ptr<MessageDigest> engine(
        MessageDigest::getInstanceByOID(algorithm.getDotValNotation().c_str()));
    ByteArray value;
    engine->digest(bytes.data(), static_cast<int>(bytes.size()), &value);
    return value;
}

}  // namespace pkitoolkit::cms
