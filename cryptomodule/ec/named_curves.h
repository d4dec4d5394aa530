// The built-in curves of SEC 2, ANSI X9.62, FIPS 186 and WAP WTLS. Callers name them by their
// position in these tables.
#pragma once

#include <span>
#include <string_view>

#include "cryptomodule/ec/curve.h"

namespace cryptomodule::ec {

struct NamedCurve {
    FieldKind kind;
    std::string_view modulus;  // This and the following in hexadecimal.
    std::string_view a;
    std::string_view b;
    std::string_view baseX;
    std::string_view baseY;
    std::string_view order;
    Limb cofactor;

    Domain domain() const;
};

inline constexpr size_t kP192Index = 4;
inline constexpr size_t kP256Index = 12;
inline constexpr size_t kP521Index = 14;

std::span<const NamedCurve> namedCurves(FieldKind kind);

}  // namespace cryptomodule::ec
