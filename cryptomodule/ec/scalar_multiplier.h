// Scalar multiplication in either kind of group: fixed signed windows, masked look-ups, and an
// addition that is right for every pair of points without branching on them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <vector>

#include "cryptomodule/core/error.h"
#include "cryptomodule/ec/curve.h"
#include "cryptomodule/ec/projective.h"

namespace cryptomodule::ec {

// Public scalars allow one short cut: doubling only when an addition calls for it.
enum class Scalars : uint8_t { Secret, Public };

template <typename Group>
class ScalarMultiplier {
    static constexpr size_t kWindowBits = 5;
    static constexpr size_t kLargestDigit = size_t{1} << (kWindowBits - 1);

public:
    using GroupPoint = Projective<typename Group::Element>;
    using Table = std::array<GroupPoint, kLargestDigit + 1>;

    explicit ScalarMultiplier(const Curve& curve) : group_(curve) {}

    Table multiplesOf(const Point& point) const {
        return multiplesOf(point.isInfinity() ? group_.infinity() : group_.fromAffine(point));
    }

    // For a point that many products are taken of, such as a curve's base point: a table for each
    // window of scalars of `width` limbs, of the point times 2^(5i) in row i, so that a product
    // takes one addition a window and no doubling.
    std::vector<Table> rowsOf(const Point& point, size_t width) const {
        std::vector<Table> rows(windows(width));
        rows[0] = multiplesOf(point);
        for (size_t i = 1; i < rows.size(); ++i) {
            rows[i] = multiplesOf(group_.twice(rows[i - 1][kLargestDigit]));
        }
        return rows;
    }

    // scalar * point from the point's rows, for a scalar of at most the rows' width.
    template <Scalars Kind>
    Point sumOfRows(const Natural& scalar, std::span<const Table> rows) const {
        require(windows(scalar.width()) <= rows.size());
        GroupPoint result = group_.infinity();
        for (size_t window = 0; window < windows(scalar.width()); ++window) {
            result = add<Kind>(result, lookUp(rows[window], digitAt(scalar, window)));
        }
        return group_.toAffine(result);
    }

    // The sum of scalars[i] times the point of tables[i].
    template <Scalars Kind>
    Point sum(std::span<const Natural> scalars, std::span<const Table> tables) const {
        return group_.toAffine(projectiveSum<Kind>(scalars, tables));
    }

    // Whether that sum is a finite point whose x, reduced modulo `order`, is r, for 0 < r < order.
    // A group that can tell from projective coordinates spares the inversion.
    template <Scalars Kind>
    bool sumHasX(std::span<const Natural> scalars, std::span<const Table> tables,
                 const Natural& order, const Natural& r) const {
        const GroupPoint point = projectiveSum<Kind>(scalars, tables);
        if constexpr (requires { group_.hasX(point, order, r); }) {
            return group_.hasX(point, order, r);
        } else {
            // The point at infinity has x = 0, which no r in range equals.
            return group_.toAffine(point).x % order == r;
        }
    }

private:
    struct Digit {
        Limb magnitude;
        Mask negative;
    };

    template <Scalars Kind>
    GroupPoint projectiveSum(std::span<const Natural> scalars,
                             std::span<const Table> tables) const {
        if constexpr (Kind == Scalars::Public) {
            return publicSum(scalars, tables);
        }
        size_t width = 0;
        for (const Natural& scalar : scalars) {
            width = std::max(width, scalar.width());
        }
        GroupPoint result = group_.infinity();
        for (size_t window = windows(width); window-- > 0;) {
            for (size_t i = 0; i < scalars.size(); ++i) {
                result = add<Kind>(result, lookUp(tables[i], digitAt(scalars[i], window)));
            }
            for (size_t i = 0; window > 0 && i < kWindowBits; ++i) {
                result = group_.twice(result);
            }
        }
        return result;
    }

    // Public scalars take a non-adjacent form of width 5: odd digits from -15 to 15, which the
    // tables hold, with at least four zeros between two, and nothing above the highest.
    static std::vector<int8_t> nonAdjacentForm(const Natural& scalar) {
        constexpr Limb kDigitMask = (Limb{1} << kWindowBits) - 1;
        std::vector<Limb> rest(scalar.data(), scalar.data() + scalar.width());
        rest.push_back(0);
        std::vector<int8_t> digits(rest.size() * kLimbBits, 0);
        size_t length = 0;
        for (size_t position = 0; position < digits.size(); ++position) {
            if ((rest[0] & 1) != 0) {
                const Limb bits = rest[0] & kDigitMask;
                const bool negative = bits > kLargestDigit;
                digits[position] = static_cast<int8_t>(negative ? static_cast<int>(bits) - 32
                                                                : static_cast<int>(bits));
                // Clears the low five bits: subtracting a positive digit, adding a negative one.
                Carry carry = 0;
                rest[0] = negative ? addWithCarry(rest[0], 2 * kLargestDigit - bits, carry)
                                   : rest[0] - bits;
                for (size_t i = 1; i < rest.size() && carry != 0; ++i) {
                    rest[i] = addWithCarry(rest[i], 0, carry);
                }
                length = position + 1;
            }
            for (size_t i = 0; i + 1 < rest.size(); ++i) {
                rest[i] = (rest[i] >> 1) | (rest[i + 1] << (kLimbBits - 1));
            }
            rest.back() >>= 1;
        }
        digits.resize(length);
        return digits;
    }

    GroupPoint publicSum(std::span<const Natural> scalars, std::span<const Table> tables) const {
        std::vector<std::vector<int8_t>> forms;
        size_t length = 0;
        for (const Natural& scalar : scalars) {
            forms.push_back(nonAdjacentForm(scalar));
            length = std::max(length, forms.back().size());
        }
        GroupPoint result = group_.infinity();
        for (size_t position = length; position-- > 0;) {
            if (position + 1 < length) {
                result = group_.twice(result);
            }
            for (size_t i = 0; i < forms.size(); ++i) {
                if (position < forms[i].size() && forms[i][position] != 0) {
                    const int digit = forms[i][position];
                    const GroupPoint& multiple = tables[i][static_cast<size_t>(std::abs(digit))];
                    result = add<Scalars::Public>(result,
                                                  digit > 0 ? multiple : group_.negate(multiple));
                }
            }
        }
        return result;
    }

    // Booth's recoding reaches one bit past the scalar's top.
    static size_t windows(size_t width) { return width * kLimbBits / kWindowBits + 1; }

    Table multiplesOf(const GroupPoint& first) const {
        Table table;
        table[0] = group_.infinity();
        table[1] = first;
        for (size_t i = 2; i < table.size(); ++i) {
            table[i] = i % 2 == 0 ? group_.twice(table[i / 2])
                                  : add<Scalars::Public>(table[i - 1], table[1]);
        }
        return table;
    }

    // Booth's recoding: a window's top bit counts negatively, and the next window makes up for it.
    static Digit digitAt(const Natural& scalar, size_t window) {
        const size_t position = window * kWindowBits;
        const Limb bits = scalar.bits(position, kWindowBits);
        const Limb value = bits + (position == 0 ? 0 : scalar.bits(position - 1, 1));
        const Mask negative = maskFromBit(bits >> (kWindowBits - 1));
        return {select(negative, 2 * kLargestDigit - value, value), negative};
    }

    GroupPoint lookUp(const Table& table, const Digit& digit) const {
        GroupPoint result = table[0];
        for (size_t i = 1; i < table.size(); ++i) {
            copyIf(maskIfEqual(i, digit.magnitude), result, table[i]);
        }
        copyIf(digit.negative, result, group_.negate(result));
        return result;
    }

    template <Scalars Kind>
    GroupPoint add(const GroupPoint& p, const GroupPoint& q) const {
        auto [result, operandsEqual] = group_.chordSum(p, q);
        if (Kind == Scalars::Secret || operandsEqual != 0) {
            copyIf(operandsEqual, result, group_.twice(p));
        }
        copyIf(maskIfAllZero(p.z.data(), group_.width()), result, q);
        copyIf(maskIfAllZero(q.z.data(), group_.width()), result, p);
        return result;
    }

    void copyIf(Mask mask, GroupPoint& out, const GroupPoint& in) const {
        copyLimbsIf(mask, out.x.data(), in.x.data(), group_.width());
        copyLimbsIf(mask, out.y.data(), in.y.data(), group_.width());
        copyLimbsIf(mask, out.z.data(), in.z.data(), group_.width());
    }

    Group group_;
};

}  // namespace cryptomodule::ec
