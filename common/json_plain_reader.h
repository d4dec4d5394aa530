// A reader of the plain JSON that pages send: objects, arrays, strings with the short escapes,
// small integers, true, false and null. It makes the tree that the library's reader makes of the
// same text, at a fraction of the cost, and declines everything else (comments, reals, large
// integers, "\u" escapes, deep nesting, a fault), which the library's reader then takes whole.
#pragma once

#include <json/value.h>

#include <cstddef>
#include <string_view>

namespace Util::Json {

struct PlainReading {
    bool read = false;  // False: declined, and `result` holds nothing of use.
    bool ascii = true;  // Whether every string of the text is ASCII.
};

/// Reads `text` whole into `result` where it is plain JSON with at most `maxValues` counted as
/// brackets, braces and commas, plus one.
PlainReading readPlain(std::string_view text, std::size_t maxValues, ::Json::Value& result);

}  // namespace Util::Json
