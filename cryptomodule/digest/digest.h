// The six message digests behind one interface. Nothing here fails or allocates.
#pragma once

#include "cryptomodule/core/bytes.h"

namespace cryptomodule {

inline constexpr size_t kMaxDigestSize = 64;
inline constexpr size_t kMaxDigestBlockSize = 128;
inline constexpr size_t kMaxDigestStateSize = 216;

// A digest's sizes and its steps over a state that the caller holds. Compare by address.
struct DigestAlgorithm {
    size_t size;
    size_t blockSize;
    void (*start)(void* state);
    void (*update)(void* state, ByteView data);
    void (*finish)(void* state, uint8_t* out);  // Wipes the state.
};

extern const DigestAlgorithm kMd5;
extern const DigestAlgorithm kSha1;
extern const DigestAlgorithm kHas160;
extern const DigestAlgorithm kSha256;
extern const DigestAlgorithm kSha384;
extern const DigestAlgorithm kSha512;

// A finished digest. Converts to ByteView, and wipes itself.
class DigestValue {
public:
    explicit DigestValue(size_t size) : size_(size) {}

    size_t size() const { return size_; }
    uint8_t* data() { return bytes_.data(); }
    const uint8_t* data() const { return bytes_.data(); }
    uint8_t* begin() { return data(); }
    const uint8_t* begin() const { return data(); }
    uint8_t* end() { return data() + size_; }
    const uint8_t* end() const { return data() + size_; }
    uint8_t operator[](size_t index) const { return bytes_[index]; }

private:
    SecretArray<uint8_t, kMaxDigestSize> bytes_;
    size_t size_;
};

// One running digest. A copy continues on its own; after finish() the object is spent.
class Digest {
public:
    explicit Digest(const DigestAlgorithm& algorithm) : algorithm_(&algorithm) {
        algorithm.start(state_.data());
    }

    Digest& update(ByteView data) {
        algorithm_->update(state_.data(), data);
        return *this;
    }

    DigestValue finish() {
        DigestValue value(algorithm_->size);
        algorithm_->finish(state_.data(), value.data());
        return value;
    }

private:
    const DigestAlgorithm* algorithm_;
    alignas(uint64_t) SecretArray<uint8_t, kMaxDigestStateSize> state_;
};

inline DigestValue digestOf(const DigestAlgorithm& algorithm, ByteView data) {
    return Digest(algorithm).update(data).finish();
}

}  // namespace cryptomodule
