#pragma once

#include <string>
#include <string_view>
#include <type_traits>

namespace platform {
namespace detail {

std::string formatVariadic(const char* pattern, ...);

template <typename T>
auto terminated(const T& value) {
    if constexpr (std::is_scalar_v<T> || std::is_array_v<T>) {
        return value;
    } else {
        return std::string(value);
    }
}

template <typename T>
auto printable(const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        return value.c_str();
    } else {
        return value;
    }
}

}  // namespace detail

/// printf into a string, where "%s" also takes std::string and std::string_view. The pattern is
/// always a text of our own, never outside input.
template <typename... Arguments>
std::string printfFormat(const std::string& pattern, const Arguments&... arguments) {
    return detail::formatVariadic(pattern.c_str(),
                                  detail::printable(detail::terminated(arguments))...);
}

}  // namespace platform
