// Montgomery multiplication by product scanning, in constant time. With R = 2^(64 * width) the
// result is a * b / R, fully reduced provided that a * b < modulus * R. `out` may be an operand.
#pragma once

#include <algorithm>

#include "cryptomodule/bigint/limbs.h"

namespace cryptomodule {

// Moduli have at most 8192 bits, the capacity of the interface's integer record.
inline constexpr size_t kMaxModulusWidth = 128;

struct MontgomeryModulus {
    const Limb* limbs;
    size_t width;
    Limb negatedInverse;  // -1 / modulus, modulo 2^64.
};

// The three-limb sum of one column of products.
class ColumnSum {
public:
    // Adds the full 128-bit product into the running sum. On x86-64 the multiplicand goes into
    // rax, and `b` is a reference so that the multiplier can be read straight from memory.
    void addProduct(Limb a, const Limb& b) {
#if defined(__x86_64__)
        // Compilers do not keep the carries of this sum in the flags.
        asm("mulq %4\n\taddq %%rax, %0\n\tadcq %%rdx, %1\n\tadcq $0, %2"
            : "+r"(low_), "+r"(middle_), "+r"(high_), "+a"(a)
            : "rm"(b)
            : "rdx", "cc");
#else
        const DoubleLimb product = DoubleLimb{a} * b;
        add(static_cast<Limb>(product), static_cast<Limb>(product >> kLimbBits), 0);
#endif
    }

    void add(const ColumnSum& other) { add(other.low_, other.middle_, other.high_); }

    Limb low() const { return low_; }

    // Takes the finished lowest limb and moves the sum down by 64 bits, which turns what is left
    // into the carry for the next column.
    Limb shiftOut() {
        const Limb result = low_;
        low_ = middle_;
        middle_ = high_;
        high_ = 0;
        return result;
    }

private:
    // In the assembly, `low_` and `middle_` are written before the last input is read, so they are
    // marked early-clobber and share no register with an input. Doubling a sum by adding its own
    // copy, as `productColumn` does, has equal inputs and outputs and depends on this. `high_` is
    // written last and needs no such mark.
    void add(Limb low, Limb middle, Limb high) {
#if defined(__x86_64__)
        asm("addq %3, %0\n\tadcq %4, %1\n\tadcq %5, %2"
            : "+&r"(low_), "+&r"(middle_), "+r"(high_)
            : "r"(low), "r"(middle), "r"(high)
            : "cc");
#else
        Carry carry = 0;
        low_ = addWithCarry(low_, low, carry);
        middle_ = addWithCarry(middle_, middle, carry);
        high_ += high + carry;
#endif
    }

    Limb low_ = 0;
    Limb middle_ = 0;
    Limb high_ = 0;
};

// A `Width` other than kAnyWidth is known at compile time, and its loops are unrolled in full.
inline constexpr size_t kAnyWidth = 0;

// Merges multiplication and reduction column by column, so the double-width product is never
// stored. The lower `width` columns yield the quotient limbs, the upper ones the result.
template <size_t Width>
class Montgomery {
public:
    static void multiply(Limb* out, const Limb* a, const Limb* b,
                         const MontgomeryModulus& modulus) {
        run<false>(out, a, b, modulus);
    }

    static void square(Limb* out, const Limb* a, const MontgomeryModulus& modulus) {
        run<true>(out, a, a, modulus);
    }

private:
    template <bool Square>
    static void run(Limb* out, const Limb* a, const Limb* b, const MontgomeryModulus modulus) {
        const size_t width = Width == kAnyWidth ? modulus.width : Width;
        Limb quotient[Width == kAnyWidth ? kMaxModulusWidth : Width];
        ColumnSum sum;
        const auto scan = [&](size_t column) __attribute__((always_inline)) {
            // The lowest index whose partner, `column - i`, still lies inside the operand. With
            // width 4, column 5 starts at 2 and pairs limb 2 with limb 3.
            const size_t first = column < width ? 0 : column - width + 1;
            sum.add(productColumn<Square>(a, b, column, first));
            // The end is `min(column, width)` because in the lower columns `quotient[column]` does
            // not exist yet; its product with the modulus's limb 0 follows below.
            addProducts(sum, quotient, modulus.limbs, column, first, std::min(column, width));
            if (column < width) {
                // This choice makes the lowest limb of the sum zero once the product with
                // `limbs[0]` is added, so the shift after it drops only a zero.
                quotient[column] = sum.low() * modulus.negatedInverse;
                sum.addProduct(quotient[column], modulus.limbs[0]);
                sum.shiftOut();
            } else {
                // Later columns read operand limbs from `column - width + 2` upwards, so this
                // write destroys nothing still needed when `out` is also an operand.
                out[column - width] = sum.shiftOut();
            }
        };
        if constexpr (Width == kAnyWidth) {
            for (size_t column = 0; column < 2 * width - 1; ++column) {
                scan(column);
            }
        } else {
#pragma GCC unroll 32
            for (size_t column = 0; column < 2 * Width - 1; ++column) {
                scan(column);
            }
        }
        out[width - 1] = sum.shiftOut();
        // With a * b < modulus * R the sum is below twice the modulus, so the limb left over is 0
        // or 1 and one conditional subtraction is enough.
        reduceOnce(out, sum.low(), modulus.limbs, width);
    }

    template <bool Square>
    [[gnu::always_inline]] static ColumnSum productColumn(const Limb* a, const Limb* b,
                                                          size_t column, size_t first) {
        ColumnSum sum;
        if constexpr (Square) {
            // Sums each pair of unequal indices once, then doubles it. Column 4 from index 0 takes
            // (0, 4) and (1, 3), doubles them and adds the square of limb 2; odd columns have no
            // middle square.
            addProducts(sum, a, a, column, first, (column + 1) / 2);
            sum.add(ColumnSum(sum));
            if (column % 2 == 0) {
                sum.addProduct(a[column / 2], a[column / 2]);
            }
        } else {
            addProducts(sum, a, b, column, first, column - first + 1);
        }
        return sum;
    }

    [[gnu::always_inline]] static void addProducts(ColumnSum& sum, const Limb* a, const Limb* b,
                                                   size_t column, size_t first, size_t end) {
        if constexpr (Width == kAnyWidth) {
#pragma GCC unroll 4
            for (size_t i = first; i < end; ++i) {
                sum.addProduct(a[i], b[column - i]);
            }
        } else {
#pragma GCC unroll 16
            for (size_t i = first; i < end; ++i) {
                sum.addProduct(a[i], b[column - i]);
            }
        }
    }
};

}  // namespace cryptomodule
