// How the ASN.1 runtime fails, and the allocator that all its values live on. A failing operation
// passes its code to the process-wide handler, which in the toolkit throws; if there is no handler
// or it returns, the operation returns the code.
#pragma once

#include <cstddef>

#include "pkitoolkit/src/export.h"

namespace asn1 {

enum ErrorCode : int {
    kTruncated = 2,
    kBadLength = 3,
    kIntegerTooLarge = 4,
    kUnexpectedTag = 5,
    kMalformedValue = 6,
    kNestedTooDeeply = 7,
    kMissingValue = 9,
    kConstraintViolated = 11,
    kTimeOutOfRange = 12,
    kFileUnusable = 13,
    kNoSuchNode = 200,
    kNoValue = 204,
    kWrongPdu = 205,
    kUnknownPdu = 206,
    kNoMemory = 208,
    kUnusableControl = 214,
};

}  // namespace asn1

PKI_API void asn1_set_error_handling(void (*handler)(int code), bool callOnFailure);

/// Passes the code to the handler and returns it.
PKI_API int oss_call_error(int code);

/// These two report kNoMemory, and throw std::bad_alloc if the handler returns.
PKI_API void* osscppMalloc(std::size_t size);
PKI_API void* ossNewFunc(std::size_t size);  ///< Zero-filled.

PKI_API void asn1Free(void* memory) noexcept;

namespace asn1 {

/// Puts a class on the runtime's allocator.
struct PKI_API Allocated {
    static void* operator new(std::size_t size) { return ossNewFunc(size); }
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* memory) noexcept { asn1Free(memory); }
    static void operator delete(void*, void*) noexcept {}

    bool operator==(const Allocated&) const = default;
};

}  // namespace asn1
