#include "cryptomodule/ec/p256.h"

#include <algorithm>

#include "cryptomodule/core/cpu.h"
#include "cryptomodule/ec/named_curves.h"
#include "cryptomodule/ec/p256_field.h"

namespace cryptomodule::ec::p256 {
namespace {

struct Affine {
    Fe x;
    Fe y;
};

// z is zero for the point at infinity.
struct Jacobian {
    Fe x;
    Fe y;
    Fe z;
};

constexpr size_t kWindowBits = 7;
constexpr size_t kRows = 37;  // ceil(257 / 7): Booth's recoding may carry into bit 256.
constexpr size_t kColumns = size_t{1} << (kWindowBits - 1);

// Row i, column j: (j + 1) * 2^(7i) * G.
alignas(64) constexpr Affine kBaseTable[kRows * kColumns] = {
#include "cryptomodule/ec/p256_base_table.inc"
};

const Domain& domain() {
    static const Domain value = namedCurves(FieldKind::Prime)[kP256Index].domain();
    return value;
}

constexpr Fe kOrder = {0xF3B9CAC2FC632551, 0xBCE6FAADA7179E84, 0xFFFFFFFFFFFFFFFF,
                       0xFFFFFFFF00000000};

void copyPointIf(Mask mask, Jacobian& out, const Jacobian& in) {
    p256::copyIf(mask, out.x, in.x);
    p256::copyIf(mask, out.y, in.y);
    p256::copyIf(mask, out.z, in.z);
}

// A scalar below 2^256 in five limbs, so that windows may reach past its top.
struct Scalar {
    Limb limbs[5];

    explicit Scalar(const Natural& value) : limbs{} {
        for (size_t i = 0; i < 4; ++i) {
            limbs[i] = value.limb(i);
        }
    }

    // The `count` bits from `first` upwards, for a public position.
    Limb bits(size_t first, size_t count) const {
        const size_t limb = first / kLimbBits;
        const size_t shift = first % kLimbBits;
        Limb value = limbs[limb] >> shift;
        if (shift + count > kLimbBits && limb + 1 < 5) {
            value |= limbs[limb + 1] << (kLimbBits - shift);
        }
        return value & ((Limb{1} << count) - 1);
    }

    // Booth's recoding: a window's top bit counts negatively, and the next window makes up for
    // it. Digits run from -64 to 64.
    void digit(size_t window, Limb& magnitude, Mask& negative) const {
        const size_t position = window * kWindowBits;
        const Limb value = bits(position, kWindowBits);
        const Limb sum = value + (position == 0 ? 0 : bits(position - 1, 1));
        negative = maskFromBit(value >> (kWindowBits - 1));
        magnitude = select(negative, 2 * kColumns - sum, sum);
    }
};

template <typename Multiplier>
class Group {
public:
    [[gnu::always_inline]] static Fe multiply(const Fe& a, const Fe& b) {
        return Multiplier::multiply(a, b);
    }
    [[gnu::always_inline]] static Fe square(const Fe& a) { return Multiplier::square(a); }

    static Fe toField(const Natural& value) {
        return multiply({value.limb(0), value.limb(1), value.limb(2), value.limb(3)}, kRSquared);
    }

    static Natural fromField(const Fe& a) {
        const Fe plain = multiply(a, {1, 0, 0, 0});
        Natural value = Natural::zeros(4);
        std::ranges::copy(plain, value.data());
        return value;
    }

    static Fe squareTimes(Fe a, int count) {
        for (int i = 0; i < count; ++i) {
            a = square(a);
        }
        return a;
    }

    // a^(p - 2), which is 1 / a, and 0 for 0. The exponent is 32 ones, 31 zeros, a one, 96 zeros,
    // 94 ones, a zero and a one.
    static Fe invert(const Fe& a) {
        const Fe x2 = multiply(square(a), a);
        const Fe x3 = multiply(square(x2), a);
        const Fe x6 = multiply(squareTimes(x3, 3), x3);
        const Fe x12 = multiply(squareTimes(x6, 6), x6);
        const Fe x15 = multiply(squareTimes(x12, 3), x3);
        const Fe x30 = multiply(squareTimes(x15, 15), x15);
        const Fe x32 = multiply(squareTimes(x30, 2), x2);
        Fe r = multiply(squareTimes(x32, 32), a);
        r = multiply(squareTimes(r, 128), x32);
        r = multiply(squareTimes(r, 32), x32);
        r = multiply(squareTimes(r, 30), x30);
        return multiply(squareTimes(r, 2), a);
    }

    static Point toAffine(const Jacobian& p) {
        const Fe inverse = invert(p.z);
        const Fe inverseSquared = square(inverse);
        return {fromField(multiply(p.x, inverseSquared)),
                fromField(multiply(p.y, multiply(inverse, inverseSquared)))};
    }

    // With a = -3; the point at infinity stays where it is.
    static Jacobian doublePoint(const Jacobian& p) {
        const Fe delta = square(p.z);
        const Fe gamma = square(p.y);
        const Fe beta = multiply(p.x, gamma);
        const Fe alpha = multiply(subtract(p.x, delta), add(p.x, delta));
        const Fe slope = add(twice(alpha), alpha);
        const Fe beta4 = twice(twice(beta));
        const Fe x = subtract(square(slope), twice(beta4));
        const Fe z = subtract(subtract(square(add(p.y, p.z)), gamma), delta);
        const Fe gamma8 = twice(twice(twice(square(gamma))));
        return {x, subtract(multiply(slope, subtract(beta4, x)), gamma8), z};
    }

    // p + q by the chord rule, for a finite p and q. When they have the same x, h is zero,
    // and so is r if they are the same point.
    struct Chord {
        Jacobian sum;
        Fe h;
        Fe r;
    };

    static Chord addMixed(const Jacobian& p, const Affine& q) {
        const Fe zz = square(p.z);
        const Fe h = subtract(multiply(q.x, zz), p.x);
        const Fe r = subtract(multiply(q.y, multiply(p.z, zz)), p.y);
        return {finish(p.x, p.y, r, h, multiply(p.z, h)), h, r};
    }

    static Chord addJacobian(const Jacobian& p, const Jacobian& q) {
        const Fe pzz = square(p.z);
        const Fe qzz = square(q.z);
        const Fe u = multiply(p.x, qzz);
        const Fe s = multiply(p.y, multiply(q.z, qzz));
        const Fe h = subtract(multiply(q.x, pzz), u);
        const Fe r = subtract(multiply(q.y, multiply(p.z, pzz)), s);
        return {finish(u, s, r, h, multiply(multiply(p.z, q.z), h)), h, r};
    }

    // For public points: every case, by branching.
    static Jacobian sum(const Jacobian& p, const Jacobian& q) {
        if (revealed(isZero(p.z))) {
            return q;
        }
        if (revealed(isZero(q.z))) {
            return p;
        }
        const Chord chord = addJacobian(p, q);
        return exceptional(chord) ? fallback(chord, p) : chord.sum;
    }

    static Jacobian sum(const Jacobian& p, const Affine& q) {
        if (revealed(isZero(p.z))) {
            return {q.x, q.y, kOne};
        }
        const Chord chord = addMixed(p, q);
        return exceptional(chord) ? fallback(chord, p) : chord.sum;
    }

private:
    static Jacobian finish(const Fe& u, const Fe& s, const Fe& r, const Fe& h, const Fe& z) {
        const Fe hh = square(h);
        const Fe hhh = multiply(h, hh);
        const Fe v = multiply(u, hh);
        const Fe x = subtract(subtract(square(r), hhh), twice(v));
        const Fe y = subtract(multiply(r, subtract(v, x)), multiply(s, hhh));
        return {x, y, z};
    }

    static bool exceptional(const Chord& chord) { return revealed(isZero(chord.h)); }

    // Same x: the same point, or opposite ones.
    static Jacobian fallback(const Chord& chord, const Jacobian& p) {
        return revealed(isZero(chord.r)) ? doublePoint(p) : Jacobian{kOne, kOne, {}};
    }
};

// The entry of a row for a secret magnitude from 1 to 64, or zeros for 0: every entry is read,
// and masks pick one.
Affine lookUpPortable(const Affine* entries, Limb magnitude) {
    Affine point{};
    for (size_t column = 0; column < kColumns; ++column) {
        const Mask chosen = maskIfEqual(column + 1, magnitude);
        p256::copyIf(chosen, point.x, entries[column].x);
        p256::copyIf(chosen, point.y, entries[column].y);
    }
    return point;
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] Affine lookUpAvx2(const Affine* entries, Limb magnitude) {
    const __m256i wanted = _mm256_set1_epi64x(static_cast<long long>(magnitude));
    const __m256i step = _mm256_set1_epi64x(1);
    __m256i column = step;
    __m256i x = _mm256_setzero_si256();
    __m256i y = _mm256_setzero_si256();
    for (size_t i = 0; i < kColumns; ++i) {
        const __m256i chosen = _mm256_cmpeq_epi64(column, wanted);
        const auto* entry = reinterpret_cast<const __m256i*>(&entries[i]);
        x = _mm256_or_si256(x, _mm256_and_si256(chosen, _mm256_load_si256(entry)));
        y = _mm256_or_si256(y, _mm256_and_si256(chosen, _mm256_load_si256(entry + 1)));
        column = _mm256_add_epi64(column, step);
    }
    Affine point;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(point.x.data()), x);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(point.y.data()), y);
    return point;
}
#endif

Affine lookUp(const Affine* entries, Limb magnitude) {
#if defined(__x86_64__)
    if (cpu().avx2) {
        return lookUpAvx2(entries, magnitude);
    }
#endif
    return lookUpPortable(entries, magnitude);
}

// The sum of digit * row for each row, in constant time, for a scalar k below the order n. The
// rows below row i sum to s, the low 7i bits of k less 2^(7i) when bit 7i - 1 is set, so
// |s| <= 2^(7i - 1), and row i adds d * 2^(7i) with 1 <= |d| <= 64. The point added equals the
// sum or its negative only if s - d * 2^(7i) or s + d * 2^(7i) is a multiple of n; both are
// nonzero, and below 2^252 < n up to row 35. In row 36, d is at most 16 and s + d * 2^252 is k
// itself: the negative would need k = 0, whose digits are all 0, and the same point would need
// k = 2d * 2^252 mod n, which is 2d * 2^252 for d <= 7, (2d - 16) * 2^252 + 2^256 - n for
// 8 <= d <= 15 and 2 * (2^256 - n) for d = 16, whose top digit is 2d, 2d - 16 or 0, never d.
// So only the point at infinity, on either side, needs a case of its own, which masks select.
template <typename Multiplier>
Point multiplyBaseWith(const Natural& value) {
    using G = Group<Multiplier>;
    // Below 2^256, so below twice the order: one subtraction brings it below the order.
    Scalar scalar(value);
    Limb reduced[4];
    const Limb borrow = subtractLimbs(reduced, scalar.limbs, kOrder.data(), 4);
    copyLimbsIf(~maskFromBit(borrow), scalar.limbs, reduced, 4);

    Jacobian accumulator{kOne, kOne, {}};
    for (size_t row = 0; row < kRows; ++row) {
        Limb magnitude = 0;
        Mask negative = 0;
        scalar.digit(row, magnitude, negative);
        Affine point = lookUp(&kBaseTable[row * kColumns], magnitude);
        copyIf(negative, point.y, negate(point.y));

        Jacobian next = G::addMixed(accumulator, point).sum;
        copyPointIf(isZero(accumulator.z), next, Jacobian{point.x, point.y, kOne});
        copyPointIf(maskIfZero(magnitude), next, accumulator);
        accumulator = next;
    }
    return G::toAffine(accumulator);
}

// Non-adjacent form of width 5: odd digits from -15 to 15, at least four zeros between two.
constexpr size_t kNafWidth = 5;
constexpr size_t kOddMultiples = size_t{1} << (kNafWidth - 2);

size_t nafDigits(const Natural& value, int (&digits)[257]) {
    Scalar scalar(value);
    size_t length = 0;
    std::fill(std::begin(digits), std::end(digits), 0);
    for (size_t position = 0; position < 257; ++position) {
        if ((scalar.limbs[0] & 1) != 0) {
            auto digit = static_cast<int>(scalar.limbs[0] & ((1U << kNafWidth) - 1));
            if (digit >= 1 << (kNafWidth - 1)) {
                digit -= 1 << kNafWidth;
            }
            digits[position] = digit;
            const Limb magnitude = static_cast<Limb>(digit < 0 ? -digit : digit);
            if (digit < 0) {
                Carry carry = 0;
                scalar.limbs[0] = addWithCarry(scalar.limbs[0], magnitude, carry);
                for (size_t i = 1; i < 5; ++i) {
                    scalar.limbs[i] = addWithCarry(scalar.limbs[i], 0, carry);
                }
            } else {
                scalar.limbs[0] -= magnitude;
            }
            length = position + 1;
        }
        for (size_t i = 0; i < 4; ++i) {
            scalar.limbs[i] = (scalar.limbs[i] >> 1) | (scalar.limbs[i + 1] << (kLimbBits - 1));
        }
        scalar.limbs[4] >>= 1;
    }
    return length;
}

// k * G from the table with public digits, and l * q by its non-adjacent form.
template <typename Multiplier>
Jacobian sumWithBaseJacobian(const Natural& k, const Natural& l, const Point& q) {
    using G = Group<Multiplier>;
    const Scalar scalar(k);
    Jacobian fromBase{kOne, kOne, {}};
    for (size_t row = 0; row < kRows; ++row) {
        Limb magnitude = 0;
        Mask negative = 0;
        scalar.digit(row, magnitude, negative);
        if (magnitude != 0) {
            Affine point = kBaseTable[row * kColumns + magnitude - 1];
            if (negative != 0) {
                point.y = negate(point.y);
            }
            fromBase = G::sum(fromBase, point);
        }
    }

    // q, 3q, 5q and so on.
    Jacobian multiples[kOddMultiples];
    multiples[0] = {G::toField(q.x), G::toField(q.y), kOne};
    const Jacobian doubled = G::doublePoint(multiples[0]);
    for (size_t i = 1; i < kOddMultiples; ++i) {
        multiples[i] = G::sum(multiples[i - 1], doubled);
    }
    int digits[257];
    Jacobian fromPoint{kOne, kOne, {}};
    for (size_t position = nafDigits(l, digits); position-- > 0;) {
        fromPoint = G::doublePoint(fromPoint);
        if (const int digit = digits[position]; digit != 0) {
            Jacobian term = multiples[(digit < 0 ? -digit : digit) / 2];
            if (digit < 0) {
                term.y = negate(term.y);
            }
            fromPoint = G::sum(fromPoint, term);
        }
    }
    return G::sum(fromBase, fromPoint);
}

template <typename Multiplier>
Point sumWithBaseWith(const Natural& k, const Natural& l, const Point& q) {
    return Group<Multiplier>::toAffine(sumWithBaseJacobian<Multiplier>(k, l, q));
}

// x = X / Z^2 is r modulo the order when X = r Z^2 or, for r + n below p, X = (r + n) Z^2:
// no inversion.
template <typename Multiplier>
bool sumWithBaseHasXWith(const Natural& k, const Natural& l, const Point& q, const Natural& r) {
    using G = Group<Multiplier>;
    const Jacobian sum = sumWithBaseJacobian<Multiplier>(k, l, q);
    if (revealed(isZero(sum.z))) {
        return false;
    }
    const Fe zz = G::square(sum.z);
    const auto hasX = [&](const Natural& x) { return G::multiply(G::toField(x), zz) == sum.x; };
    const Natural wrapped = r + domain().order;
    return hasX(r) || (wrapped < domain().curve.modulus && hasX(wrapped));
}

}  // namespace

bool isCurve(const Curve& curve) {
    return curve == domain().curve;
}

bool isBase(const Point& point) {
    return point == domain().base;
}

bool isOrder(const Natural& order) {
    return order == domain().order;
}

Point multiplyBase(const Natural& scalar) {
#if ZEVRA_P256_ADX
    if (cpu().adx) {
        return multiplyBaseWith<Adx>(scalar);
    }
#endif
    return multiplyBaseWith<Portable>(scalar);
}

Point sumWithBase(const Natural& k, const Natural& l, const Point& q) {
#if ZEVRA_P256_ADX
    if (cpu().adx) {
        return sumWithBaseWith<Adx>(k, l, q);
    }
#endif
    return sumWithBaseWith<Portable>(k, l, q);
}

std::span<const Arithmetic> arithmetics() {
    static const Arithmetic all[] = {
        {"portable", Portable::multiply, Portable::square},
#if ZEVRA_P256_ADX
        {"adx", Adx::multiply, Adx::square},
#endif
    };
    return {all, cpu().adx ? std::size(all) : 1};
}

bool sumWithBaseHasX(const Natural& k, const Natural& l, const Point& q, const Natural& r) {
#if ZEVRA_P256_ADX
    if (cpu().adx) {
        return sumWithBaseHasXWith<Adx>(k, l, q, r);
    }
#endif
    return sumWithBaseHasXWith<Portable>(k, l, q, r);
}

Point multiplyBasePortable(const Natural& scalar) {
    return multiplyBaseWith<Portable>(scalar);
}

Point sumWithBasePortable(const Natural& k, const Natural& l, const Point& q) {
    return sumWithBaseWith<Portable>(k, l, q);
}

bool sumWithBaseHasXPortable(const Natural& k, const Natural& l, const Point& q, const Natural& r) {
    return sumWithBaseHasXWith<Portable>(k, l, q, r);
}

}  // namespace cryptomodule::ec::p256
