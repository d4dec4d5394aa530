/*
 * Picks digest algorithms by number and writes results into output records. copyOutput needs the
 * caller's buffer, while allocateOutput works through AllocatedOutput, which borrows that buffer
 * or makes one and takes it back unless keep() is called.
 */
#include "cryptomodule/exports/arguments.h"

#include <algorithm>
#include <cstdlib>

#include "cryptomodule/exports/guard.h"

namespace cryptomodule {

const DigestAlgorithm& digestAlgorithm(AlgorithmID hashId) {
    switch (hashId) {
        case CRYPT_HASH_MD5:
            refuseInApprovedMode();
            return kMd5;
        case CRYPT_HASH_SHA1:
            return kSha1;
        case CRYPT_HASH_HAS160:
            return kHas160;
        case CRYPT_HASH_SHA256:
            return kSha256;
        case CRYPT_HASH_SHA384:
            return kSha384;
        case CRYPT_HASH_SHA512:
            return kSha512;
        default:
            throw Error(CRYPT_ERR_UNKNOWN_ALGORITHM);
    }
}

void copyOutput(_KOctetString* record, ByteView bytes) {
    // The record's length on entry is not read as a capacity, so the buffer must have room for all
    // the bytes.
    std::ranges::copy(bytes, bufferOf(record));
    record->length = static_cast<uint32_t>(bytes.size());
}

void allocateOutput(_KOctetString* record, ByteView bytes) {
    AllocatedOutput output(record, bytes.size());
    std::ranges::copy(bytes, output.data());
    output.keep(bytes.size());
}

AllocatedOutput::AllocatedOutput(_KOctetString* record, size_t capacity)
    : record_(required(record)) {
    if (record_.data == nullptr) {
        // At least 1, because a nonzero ownedSize_ is what marks the buffer as ours, even for a
        // capacity of 0.
        ownedSize_ = std::max<size_t>(capacity, 1);
        record_.data = static_cast<uint8_t*>(std::calloc(ownedSize_, 1));
        require(record_.data != nullptr, CRYPT_ERR_MALLOC);
        record_.length = 0;
    }
}

AllocatedOutput::~AllocatedOutput() {
    if (ownedSize_ != 0) {
        wipe(record_.data, ownedSize_);
        std::free(record_.data);
        record_.data = nullptr;
    }
}

void AllocatedOutput::keep(size_t length) {
    record_.length = static_cast<uint32_t>(length);
    // Ends the ownership, so the destructor leaves the buffer to the caller.
    ownedSize_ = 0;
}

}  // namespace cryptomodule
