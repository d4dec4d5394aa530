/*
 * Joins strings, names set bits and formats local times, each function working without the others.
 */
#include "keystead/kit/text.h"

#include <ctime>

namespace keystead::kit {

std::string joined(std::span<const std::string> parts, std::string_view separator) {
    std::string text;
    for (const std::string& part : parts) {
        // Compares addresses, not values, so a later part equal to the first still gets its
        // separator.
        if (&part != parts.data()) {
            text += separator;
        }
        text += part;
    }
    return text;
}

std::vector<std::string> namesOfSetBits(ByteView bits, std::span<const std::string_view> names) {
    std::vector<std::string> found;
    for (size_t bit = 0; bit < names.size() && bit / 8 < bits.size(); ++bit) {
        // A first byte of A0 yields names 0 and 2.
        if ((bits[bit / 8] & (0x80 >> (bit % 8))) != 0) {
            found.emplace_back(names[bit]);
        }
    }
    return found;
}

std::string localTimeText(int64_t seconds, const std::string& pattern) {
    const std::time_t time = seconds;
    std::tm fields{};
    tzset();
    localtime_r(&time, &fields);
    char text[128];
    // strftime() returns 0 when the result exceeds the buffer, which gives an empty string.
    return {text, std::strftime(text, sizeof text, pattern.c_str(), &fields)};
}

}  // namespace keystead::kit
