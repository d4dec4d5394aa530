/*
 * Passes an empty CLTK_BINSTR to CLTK_BINSTR_Delete() and prints the returned number.
 */
#include <cstdio>

#include "keystead/keystead.h"

int main() {
    CLTK_BINSTR empty{nullptr, 0};
    std::printf("%d\n", CLTK_BINSTR_Delete(&empty));
}
