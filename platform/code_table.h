// A table with one row for each value that an enumeration names, such as the texts of status
// codes. The compiler checks the rows, so that a look-up by a named value cannot miss: a value of
// the enumeration between First and Last without its row, or one with two rows, does not compile.
//
//     struct Text {
//         Status code;
//         const char* utf8;
//     };
//     constexpr auto kTexts = platform::codeTable<Text>({{kDone, "done"}, {kFailed, "failed"}});
//     kTexts[status].utf8
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

namespace platform {
namespace code_table {

// Compilers spell a value that the enumeration names in the signature of a function that the
// value parameterises, and any other value as a cast number: "(Status)5".
template <auto Value>
constexpr bool isNamed() {
    constexpr std::string_view kBefore = "Value = ";
    std::string_view value = __PRETTY_FUNCTION__;
    value.remove_prefix(value.rfind(kBefore) + kBefore.size());
    value = value.substr(0, value.find_first_of("];"));
    const size_t cast = value.rfind(')');
    if (cast == std::string_view::npos) {
        return true;
    }
    value.remove_prefix(cast + 1);
    return value.empty() || value.find_first_not_of("-0123456789") != std::string_view::npos;
}

template <class Row, size_t Size>
constexpr size_t rowsOf(const std::array<Row, Size>& rows, decltype(Row::code) code) {
    size_t count = 0;
    for (const Row& row : rows) {
        count += row.code == code ? 1 : 0;
    }
    return count;
}

// Called only where a table is wrong, so that the compiler names the fault.
inline void everyNamedCodeNeedsExactlyOneRow() {}

}  // namespace code_table

// Whether each named value of the rows' enumeration from First to Last has exactly one row, and
// no row is for a value outside them.
template <int First, int Last, class Row, size_t Size>
constexpr bool hasOneRowForEachCode(const std::array<Row, Size>& rows) {
    using Code = decltype(Row::code);
    static_assert(std::is_enum_v<Code>, "a table is indexed by an enumeration");
    const auto named = [&]<int... Offsets>(std::integer_sequence<int, Offsets...>) {
        size_t count = 0;
        bool once = true;
        (
            [&] {
                if constexpr (code_table::isNamed<static_cast<Code>(First + Offsets)>()) {
                    ++count;
                    once =
                        once && code_table::rowsOf(rows, static_cast<Code>(First + Offsets)) == 1;
                }
            }(),
            ...);
        return once && count == Size;
    };
    return named(std::make_integer_sequence<int, Last - First + 1>());
}

template <class Row, size_t Size, int First = 0, int Last = 255>
class CodeTable {
public:
    using Code = decltype(Row::code);

    consteval explicit CodeTable(const std::array<Row, Size>& rows) : rows_(rows) {
        if (!hasOneRowForEachCode<First, Last>(rows)) {
            code_table::everyNamedCodeNeedsExactlyOneRow();
        }
    }

    constexpr const Row& operator[](Code code) const {
        for (const Row& row : rows_) {
            if (row.code == code) {
                return row;
            }
        }
        // Only a number cast to the enumeration without being one of its values comes here.
        return rows_.front();
    }

    // For a number from outside, which may have no row.
    constexpr const Row* find(std::underlying_type_t<Code> number) const {
        for (const Row& row : rows_) {
            if (row.code == static_cast<Code>(number)) {
                return &row;
            }
        }
        return nullptr;
    }

    constexpr auto begin() const { return rows_.begin(); }
    constexpr auto end() const { return rows_.end(); }

private:
    std::array<Row, Size> rows_;
};

template <class Row, int First = 0, int Last = 255, size_t Size>
consteval CodeTable<Row, Size, First, Last> codeTable(const Row (&rows)[Size]) {
    return CodeTable<Row, Size, First, Last>(std::to_array(rows));
}

}  // namespace platform
