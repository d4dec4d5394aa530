/*
 * Reports failures through one process-wide handler and provides the allocator that uses it.
 */
#include "pkitoolkit/src/asn1/runtime/errors.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<void (*)(int)> errorHandler{nullptr};

}  // namespace

void asn1_set_error_handling(void (*handler)(int code), bool callOnFailure) {
    errorHandler = callOnFailure ? handler : nullptr;
}

int oss_call_error(int code) {
    // Loaded once, so another thread clearing the handler cannot turn it null between test and
    // call.
    if (const auto handler = errorHandler.load()) {
        handler(code);
    }
    return code;
}

void* osscppMalloc(std::size_t size) {
    // malloc(0) may return null, which would look like exhausted memory.
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) {
        oss_call_error(asn1::kNoMemory);
        throw std::bad_alloc();
    }
    return memory;
}

void* ossNewFunc(std::size_t size) {
    return std::memset(osscppMalloc(size), 0, size);
}

void asn1Free(void* memory) noexcept {
    std::free(memory);
}
