// Tables of rows looked up by a code, such as the texts of status codes.
//
// `codeTable` is for an enumeration whose every value has a row. The compiler checks the rows, so
// that a look-up by a named value cannot miss: a value of the enumeration between First and Last
// without its row, or one with two rows, does not compile.
//
//     constexpr auto kTexts =
//         platform::codeTable<platform::CodeText<Status>>({{kDone, "done"}, {kFailed, "failed"}});
//     kTexts[status].utf8
//
// `partialCodeTable` is for codes of which only some have a row, or numbers from outside, such as
// a service's result codes: the compiler checks only that no code has two rows.
//
//     constexpr auto kTexts = platform::partialCodeTable<platform::CodeText<long>>({{5, "busy"}});
//     kTexts.textOf(code, "unknown")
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

// The number that stands for a code: an enumeration's underlying type, or the code's own type.
template <class Code>
struct NumberOf {
    using type = Code;
};
template <class Code>
    requires std::is_enum_v<Code>
struct NumberOf<Code> {
    using type = std::underlying_type_t<Code>;
};

template <class Row, size_t Size>
constexpr size_t rowsOf(const std::array<Row, Size>& rows, decltype(Row::code) code) {
    size_t count = 0;
    for (const Row& row : rows) {
        count += row.code == code ? 1 : 0;
    }
    return count;
}

template <class Row, size_t Size>
constexpr bool hasNoCodeTwice(const std::array<Row, Size>& rows) {
    for (const Row& row : rows) {
        if (rowsOf(rows, row.code) != 1) {
            return false;
        }
    }
    return true;
}

// Called only where a table is wrong, so that the compiler names the fault.
inline void everyNamedCodeNeedsExactlyOneRow() {}
inline void noCodeMayHaveTwoRows() {}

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

// The usual row: a code and its text, in UTF-8 where it leaves ASCII, so that the caller converts
// it to the code page that it answers in.
template <class Code>
struct CodeText {
    Code code;
    const char* utf8;
};

// Rows of which no two have the same code, looked up by a code or a number from outside.
template <class Row, size_t Size>
class CodeRows {
public:
    using Code = decltype(Row::code);
    using Number = typename code_table::NumberOf<Code>::type;

    consteval explicit CodeRows(const std::array<Row, Size>& rows) : rows_(rows) {
        if (!code_table::hasNoCodeTwice(rows)) {
            code_table::noCodeMayHaveTwoRows();
        }
    }

    // For a number from outside, which may have no row.
    constexpr const Row* find(Number number) const {
        for (const Row& row : rows_) {
            if (row.code == static_cast<Code>(number)) {
                return &row;
            }
        }
        return nullptr;
    }
    constexpr const Row* find(Code code) const
        requires std::is_enum_v<Code>
    {
        return find(static_cast<Number>(code));
    }

    // The text of the row of a code or number, or `otherwise` where it has none.
    template <class Key>
    constexpr const char* textOf(Key key, const char* otherwise = "") const {
        const Row* row = find(key);
        return row != nullptr ? row->utf8 : otherwise;
    }

    constexpr auto begin() const { return rows_.begin(); }
    constexpr auto end() const { return rows_.end(); }

protected:
    std::array<Row, Size> rows_;
};

// Rows with one for each value that an enumeration names from First to Last.
template <class Row, size_t Size, int First = 0, int Last = 255>
class CodeTable : public CodeRows<Row, Size> {
public:
    using Code = decltype(Row::code);

    consteval explicit CodeTable(const std::array<Row, Size>& rows) : CodeRows<Row, Size>(rows) {
        if (!hasOneRowForEachCode<First, Last>(rows)) {
            code_table::everyNamedCodeNeedsExactlyOneRow();
        }
    }

    constexpr const Row& operator[](Code code) const {
        const Row* row = this->find(code);
        // Only a number cast to the enumeration without being one of its values has no row.
        return row != nullptr ? *row : this->rows_.front();
    }
};

template <class Row, int First = 0, int Last = 255, size_t Size>
consteval CodeTable<Row, Size, First, Last> codeTable(const Row (&rows)[Size]) {
    return CodeTable<Row, Size, First, Last>(std::to_array(rows));
}

template <class Row, size_t Size>
consteval CodeRows<Row, Size> partialCodeTable(const Row (&rows)[Size]) {
    return CodeRows<Row, Size>(std::to_array(rows));
}

}  // namespace platform
