#include "common/json_plain_reader.h"

#include <array>
#include <cstring>
#include <string>

namespace Util::Json {
namespace {

// Deeper texts go to the library's reader, which has a bound of its own.
constexpr int kMaxDepth = 64;
// Nine digits always fit the library's 32-bit integer, which it makes of every integer that fits.
constexpr int kMaxDigits = 9;

// The names that nearly every request and its parameters use. A member of one of these names
// keeps the name where it lies here instead of taking a copy of its own, which the library makes
// twice for each member that it adds: these literals outlive every value, since only programs
// link this reader.
constexpr std::array<std::string_view, 16> kCommonNames = {
    "sid",   "cmd",  "module",  "rid",       "data", "rtype",    "async", "options",
    "nonce", "cert", "content", "algorithm", "key",  "dataType", "iv",    "certInfo",
};

// The member of `object` named `name`, added when it is absent.
::Json::Value& member(::Json::Value& object, const std::string& name) {
    for (const std::string_view common : kCommonNames) {
        if (common.size() == name.size() &&
            std::memcmp(common.data(), name.data(), name.size()) == 0) {
            return object[::Json::StaticString(common.data())];
        }
    }
    return object[name];
}

class PlainReader {
public:
    PlainReader(std::string_view text, std::size_t maxValues)
        : at_(text.data()), end_(text.data() + text.size()), valuesLeft_(maxValues) {}

    PlainReading read(::Json::Value& result) {
        const bool read = value(result, 0) && (skipSpaces(), at_ == end_);
        return {read, ascii_};
    }

private:
    void skipSpaces() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\r' || *at_ == '\n')) {
            ++at_;
        }
    }

    // Counts a bracket, brace or comma as the library's pre-scan does.
    bool counted() { return valuesLeft_-- > 1; }

    bool take(char expected) {
        skipSpaces();
        if (at_ == end_ || *at_ != expected) {
            return false;
        }
        ++at_;
        return true;
    }

    bool value(::Json::Value& out, int depth) {
        skipSpaces();
        if (at_ == end_ || depth > kMaxDepth) {
            return false;
        }
        switch (*at_) {
            case '{':
                return object(out, depth);
            case '[':
                return array(out, depth);
            case '"':
                return string(out);
            case 't':
                return word("true", true, out);
            case 'f':
                return word("false", false, out);
            case 'n':
                return word("null", ::Json::Value(), out);
            default:
                return integer(out);
        }
    }

    bool word(std::string_view spelling, ::Json::Value meaning, ::Json::Value& out) {
        if (static_cast<std::size_t>(end_ - at_) < spelling.size() ||
            std::string_view(at_, spelling.size()) != spelling) {
            return false;
        }
        at_ += spelling.size();
        out = std::move(meaning);
        return true;
    }

    bool integer(::Json::Value& out) {
        const bool negative = *at_ == '-';
        const char* digits = at_ + (negative ? 1 : 0);
        const char* stop = digits;
        long long number = 0;
        while (stop != end_ && *stop >= '0' && *stop <= '9' && stop - digits <= kMaxDigits) {
            number = number * 10 + (*stop++ - '0');
        }
        const auto count = stop - digits;
        // Reals, exponents, long and zero-led integers are the library's.
        if (count == 0 || count > kMaxDigits || (count > 1 && *digits == '0') ||
            (stop != end_ && (*stop == '.' || *stop == 'e' || *stop == 'E'))) {
            return false;
        }
        at_ = stop;
        out = ::Json::Value(static_cast<::Json::Int64>(negative ? -number : number));
        return true;
    }

    // The text between quotes with the short escapes decoded into `decoded`; false for a "\u" or
    // an unknown escape, and for a string without its end. Runs between escapes are found and
    // copied whole.
    bool text(std::string& decoded) {
        decoded.clear();
        ++at_;
        while (at_ != end_) {
            const auto left = static_cast<std::size_t>(end_ - at_);
            const auto* quote = static_cast<const char*>(std::memchr(at_, '"', left));
            const char* stop = quote != nullptr ? quote : end_;
            const auto* escape = static_cast<const char*>(
                std::memchr(at_, '\\', static_cast<std::size_t>(stop - at_)));
            const char* run = escape != nullptr ? escape : stop;
            noteAscii(at_, run);
            decoded.append(at_, run);
            at_ = run;
            if (escape == nullptr) {
                if (quote == nullptr) {
                    return false;
                }
                ++at_;
                return true;
            }
            if (++at_ == end_ || !unescape(*at_++, decoded)) {
                return false;
            }
        }
        return false;
    }

    void noteAscii(const char* begin, const char* end) {
        unsigned char any = 0;
        for (; begin != end; ++begin) {
            any |= static_cast<unsigned char>(*begin);
        }
        ascii_ = ascii_ && any < 0x80;
    }

    static bool unescape(char c, std::string& decoded) {
        switch (c) {
            case '"':
            case '/':
            case '\\':
                decoded += c;
                return true;
            case 'b':
                decoded += '\b';
                return true;
            case 'f':
                decoded += '\f';
                return true;
            case 'n':
                decoded += '\n';
                return true;
            case 'r':
                decoded += '\r';
                return true;
            case 't':
                decoded += '\t';
                return true;
            default:
                return false;
        }
    }

    bool string(::Json::Value& out) {
        // A text without escapes goes straight into its value: a large one is not copied twice.
        const char* const begin = at_ + 1;
        const auto* quote = static_cast<const char*>(
            std::memchr(begin, '"', static_cast<std::size_t>(end_ - begin)));
        if (quote != nullptr &&
            std::memchr(begin, '\\', static_cast<std::size_t>(quote - begin)) == nullptr) {
            noteAscii(begin, quote);
            out = ::Json::Value(begin, quote);
            at_ = quote + 1;
            return true;
        }
        if (!text(scratch_)) {
            return false;
        }
        out = ::Json::Value(scratch_.data(), scratch_.data() + scratch_.size());
        return true;
    }

    bool object(::Json::Value& out, int depth) {
        ++at_;
        out = ::Json::Value(::Json::objectValue);
        if (!counted()) {
            return false;
        }
        if (take('}')) {
            return true;
        }
        do {
            skipSpaces();
            if (at_ == end_ || *at_ != '"' || !text(key_) || !take(':') ||
                !value(member(out, key_), depth + 1)) {
                return false;
            }
        } while (take(',') && counted());
        return valuesLeft_ > 0 && take('}');
    }

    bool array(::Json::Value& out, int depth) {
        ++at_;
        out = ::Json::Value(::Json::arrayValue);
        if (!counted()) {
            return false;
        }
        if (take(']')) {
            return true;
        }
        ::Json::ArrayIndex index = 0;
        do {
            if (!value(out[index++], depth + 1)) {
                return false;
            }
        } while (take(',') && counted());
        return valuesLeft_ > 0 && take(']');
    }

    const char* at_;
    const char* end_;
    std::size_t valuesLeft_;
    bool ascii_ = true;
    std::string key_;
    std::string scratch_;
};

}  // namespace

PlainReading readPlain(std::string_view text, std::size_t maxValues, ::Json::Value& result) {
    return PlainReader(text, maxValues).read(result);
}

}  // namespace Util::Json
