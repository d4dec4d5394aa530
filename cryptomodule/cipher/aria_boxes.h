// SB1 to SB4 of ARIA. Byte i of the state takes box i mod 4 in the odd rounds (the first, third and
// so on) and box (i + 2) mod 4 in the even rounds.
#pragma once

#include "cryptomodule/cipher/sbox.h"

namespace cryptomodule {

inline constexpr SBox kAriaSecondBox =
    makeSBox(kRijndaelModulus, 247, 0xE2, {0xAC, 0xC5, 0x12, 0xCF, 0x5B, 0x5F, 0x85, 0xEE});

inline constexpr SBox kAriaBoxes[] = {kRijndaelBox, kAriaSecondBox, kInverseRijndaelBox,
                                      inverseOf(kAriaSecondBox)};

// The box of byte 0.
enum AriaLayer : unsigned { kOddLayer = 0, kEvenLayer = 2 };

}  // namespace cryptomodule
