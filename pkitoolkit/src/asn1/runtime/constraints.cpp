#include "pkitoolkit/src/asn1/runtime/constraints.h"

#include <algorithm>

#include "pkitoolkit/src/asn1/runtime/codec.h"
#include "pkitoolkit/src/asn1/runtime/strings.h"

namespace asn1 {
namespace {

/// Reads a UTCTime or GeneralizedTime in any form that X.680 allows.
class TimeChecker {
public:
    TimeChecker(const Type& type, std::string_view text) : type_(type), rest_(text) {}

    void check() {
        const bool generalized = type_.kind == Kind::GeneralizedTime;
        const int century = generalized ? number(0, 99) : 20;
        const int year = century * 100 + number(0, 99);
        number(1, daysIn(year, number(1, 12)));
        number(0, 23);
        if (atDigit() || !generalized) {
            number(0, 59);
        }
        if (atDigit()) {
            number(0, 59);
        }
        if (generalized && skipOneOf(".,")) {
            fraction();
        }
        zone();
        if (!rest_.empty()) {
            failMalformed();
        }
    }

private:
    static int daysIn(int year, int month) {
        constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        return month == 2 && leap ? 29 : kDays[month - 1];
    }

    [[noreturn]] void failMalformed() const { fail(kMalformedValue, "Malformed time", type_); }

    bool atDigit() const { return !rest_.empty() && rest_[0] >= '0' && rest_[0] <= '9'; }

    bool skipOneOf(std::string_view characters) {
        const bool found = !rest_.empty() && characters.find(rest_[0]) != std::string_view::npos;
        rest_.remove_prefix(found ? 1 : 0);
        return found;
    }

    int digit() {
        if (!atDigit()) {
            failMalformed();
        }
        const int value = rest_[0] - '0';
        rest_.remove_prefix(1);
        return value;
    }

    int number(int min, int max) {
        const int tens = digit();
        const int value = tens * 10 + digit();
        if (value < min || value > max) {
            throw Failure{kTimeOutOfRange, "Out of range value in time type"};
        }
        return value;
    }

    void fraction() {
        do {
            digit();
        } while (atDigit());
    }

    void zone() {
        if (!skipOneOf("Z") && skipOneOf("+-")) {
            number(0, 23);
            if (atDigit()) {
                number(0, 59);
            }
        }
    }

    const Type& type_;
    std::string_view rest_;
};

size_t countUtf8Characters(platform::ByteView bytes) {
    // The first byte always counts, so that a text in the wrong encoding is never empty.
    const auto startsCharacter = [](uint8_t byte) { return (byte & 0xC0) != 0x80; };
    return bytes.empty() ? 0 : 1 + std::count_if(bytes.begin() + 1, bytes.end(), startsCharacter);
}

void checkRange(const Type& type, int64_t value) {
    if (value < type.min || value > type.max) {
        fail(kConstraintViolated, "Value out of range", type);
    }
}

void checkSize(const Type& type, size_t size) {
    if (static_cast<int64_t>(size) < type.min || static_cast<int64_t>(size) > type.max) {
        fail(kConstraintViolated, "Size " + std::to_string(size) + " out of bounds", type);
    }
}

}  // namespace

void checkConstraints(const Type& type, const void* value) {
    switch (type.kind) {
        case Kind::Int32:
        case Kind::UInt16:
        case Kind::UInt32:
            return checkRange(type, loadInteger(type, value));
        case Kind::ByteString:
            return checkSize(type, static_cast<const Octets*>(value)->length());
        case Kind::Utf8String:
            return checkSize(type, countUtf8Characters(static_cast<const Octets*>(value)->bytes()));
        case Kind::BmpString:
            return checkSize(type, static_cast<const OssBMPString*>(value)->length());
        case Kind::UniversalString:
            return checkSize(type, static_cast<const OssUniversalString*>(value)->length());
        case Kind::SequenceOf:
        case Kind::SetOf:
            return checkSize(type, static_cast<const OssList*>(value)->size());
        case Kind::UtcTime:
        case Kind::GeneralizedTime:
            return TimeChecker(type, static_cast<const Octets*>(value)->text()).check();
        default:
            return;
    }
}

}  // namespace asn1
