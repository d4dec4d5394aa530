#include "pkitoolkit/src/pkcs/cms/content.h"

#include <map>
#include <string>
#include <utility>
#include <variant>

#include "pkitoolkit/src/crypto/message_digest.h"

namespace pkitoolkit::cms {

struct Content::Shared {
    std::variant<ByteArray, OssString> owner;
    std::map<std::string, ByteArray> digests;
};

Content::Content(ByteArray bytes) : shared_(std::make_shared<Shared>()) {
    shared_->owner.emplace<ByteArray>(std::move(bytes));
}

Content Content::takenFrom(OssString& field) {
    Content content;
    content.shared_->owner.emplace<OssString>(std::exchange(field, {}));
    return content;
}

platform::ByteView Content::bytes() const {
    const auto* array = std::get_if<ByteArray>(&shared_->owner);
    return array != nullptr ? array->view() : std::get<OssString>(shared_->owner).bytes();
}

bool Content::equals(platform::ByteView other) const {
    return platform::asText(bytes()) == platform::asText(other);
}

const ByteArray& Content::digest(const OssEncOID& algorithm) const {
    ByteArray& value = shared_->digests[algorithm.getDotValNotation()];
    if (value.isEmpty()) {
        value = digestOf(algorithm, bytes());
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
