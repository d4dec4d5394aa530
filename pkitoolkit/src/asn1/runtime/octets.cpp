#include "pkitoolkit/src/asn1/runtime/octets.h"

#include <algorithm>

#include "platform/secret.h"

namespace asn1 {

Octets::Octets(platform::ByteView bytes) {
    if (bytes.size() > kLocalCapacity) {
        storage_.heap = static_cast<uint8_t*>(osscppMalloc(bytes.size() + 1));
    }
    size_ = bytes.size();
    *std::copy(bytes.begin(), bytes.end(), data()) = 0;
}

Octets::Octets(Octets&& other) noexcept {
    takeFrom(other);
}

Octets& Octets::operator=(const Octets& other) {
    set(other.bytes());
    return *this;
}

Octets& Octets::operator=(Octets&& other) noexcept {
    if (this != &other) {
        clear();
        takeFrom(other);
    }
    return *this;
}

void Octets::set(platform::ByteView bytes) {
    *this = Octets(bytes);  // Copied first: the bytes may be our own.
}

void Octets::clear() noexcept {
    platform::wipe(data(), size_);
    if (!isLocal()) {
        asn1Free(storage_.heap);
    }
    size_ = 0;
    storage_ = {};
}

void Octets::takeFrom(Octets& other) noexcept {
    size_ = other.size_;
    storage_ = other.storage_;
    other.size_ = 0;
    platform::wipe(&other.storage_, sizeof other.storage_);
}

}  // namespace asn1
