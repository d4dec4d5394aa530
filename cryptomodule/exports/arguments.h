// Checked access to the arguments of an export. What is missing throws
// Error(CRYPT_ERR_INVALID_PARAMETER).
#pragma once

#include "cryptomodule/api/records.h"
#include "cryptomodule/core/bytes.h"
#include "cryptomodule/core/error.h"
#include "cryptomodule/digest/digest.h"

namespace cryptomodule {

template <typename T>
T& required(T* pointer) {
    require(pointer != nullptr);
    return *pointer;
}

// The bytes of an input. Its data pointer must be set even when its length is 0.
inline ByteView inputOf(const _KOctetString* record) {
    return {&required(required(record).data), record->length};
}

// The buffer of an output that the caller must supply.
inline uint8_t* bufferOf(_KOctetString* record) {
    return &required(required(record).data);
}

// A record over bytes that an export will only read.
inline _KOctetString recordOf(ByteView bytes) {
    return {static_cast<uint32_t>(bytes.size()), const_cast<uint8_t*>(bytes.data())};
}

// Throws CRYPT_ERR_UNKNOWN_ALGORITHM, or CRYPT_ERR_OPERATE_MODE for MD5 in the approved mode.
const DigestAlgorithm& digestAlgorithm(AlgorithmID hashId);

// Writes the bytes and their length into an output whose buffer the caller must supply.
void copyOutput(_KOctetString* record, ByteView bytes);

// The same, but an output whose data pointer is null receives a new buffer.
void allocateOutput(_KOctetString* record, ByteView bytes);

inline void storeVerdict(uint8_t* verdict, bool valid) {
    required(verdict) = valid ? CRYPT_VERIFY_VALID : CRYPT_VERIFY_INVALID;
}

// An output that receives a new buffer when its data pointer is null. Unless keep() is reached,
// such a buffer is wiped and released, and the pointer is null again.
class AllocatedOutput {
public:
    AllocatedOutput(_KOctetString* record, size_t capacity);
    ~AllocatedOutput();
    AllocatedOutput(const AllocatedOutput&) = delete;
    AllocatedOutput& operator=(const AllocatedOutput&) = delete;

    uint8_t* data() const { return record_.data; }
    void keep(size_t length);

private:
    _KOctetString& record_;
    size_t ownedSize_ = 0;
};

}  // namespace cryptomodule
