#include "platform/format.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/c_handle.h"

namespace platform::detail {

std::string formatVariadic(const char* pattern, ...) {
    char* text = nullptr;
    va_list arguments;
    va_start(arguments, pattern);
    const int size = vasprintf(&text, pattern, arguments);
    va_end(arguments);
    if (size < 0) {
        throw std::bad_alloc();
    }
    const CHandle<char, std::free> owner(text);
    return {text, static_cast<size_t>(size)};
}

}  // namespace platform::detail
