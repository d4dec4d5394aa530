#include "cryptomodule/bigint/adx_window.h"

#if ZEVRA_BIGINT_ADX

extern "C" {
// The Montgomery product or square, below twice the modulus, with the carry above its top limb
// returned.
cryptomodule::Limb zevraAdxWindowMultiply(cryptomodule::Limb* out, const cryptomodule::Limb* a,
                                          const cryptomodule::Limb* b,
                                          const cryptomodule::Limb* modulus,
                                          cryptomodule::Limb negatedInverse);
cryptomodule::Limb zevraAdxWindowSquare(cryptomodule::Limb* out, const cryptomodule::Limb* a,
                                        const cryptomodule::Limb* modulus,
                                        cryptomodule::Limb negatedInverse);
}

// Whole functions in assembly, which have every register to themselves. Eight of them hold the
// window; rdx holds the digit of a row, rax and rbx its products' halves. The results go to out
// only once a and b have been read, so out may be either.
asm(R"(
// The frame: the 32 limbs of the product or square, the 16 quotients, -1 / n modulo 2^64, the
// modulus's address and a carry.
.set zvT, 0
.set zvQ, 256
.set zvN0, 384
.set zvN, 392
.set zvCarry, 400
.set zvFrame, 408

// The window w0..w7 += digit * factor[0..7], where `digit` is an operand in memory and `factor`
// the address of eight limbs. Its lowest limb is then final and is stored at `limb`, and w0
// becomes the limb above the window: a sum of eight limbs and a multiple of eight limbs has nine.
// CF carries the low halves of the products and OF the high ones. `zero` is a free register.
.macro zvAddRow digit, factor, limb, zero, w0, w1, w2, w3, w4, w5, w6, w7
    movq \digit, %rdx
    xorq \zero, \zero
    mulxq 0+\factor, %rax, %rbx
    adcxq %rax, \w0
    adoxq %rbx, \w1
    movq \w0, \limb
    movq $0, \w0
    mulxq 8+\factor, %rax, %rbx
    adcxq %rax, \w1
    adoxq %rbx, \w2
    mulxq 16+\factor, %rax, %rbx
    adcxq %rax, \w2
    adoxq %rbx, \w3
    mulxq 24+\factor, %rax, %rbx
    adcxq %rax, \w3
    adoxq %rbx, \w4
    mulxq 32+\factor, %rax, %rbx
    adcxq %rax, \w4
    adoxq %rbx, \w5
    mulxq 40+\factor, %rax, %rbx
    adcxq %rax, \w5
    adoxq %rbx, \w6
    mulxq 48+\factor, %rax, %rbx
    adcxq %rax, \w6
    adoxq %rbx, \w7
    mulxq 56+\factor, %rax, %rbx
    adcxq %rax, \w7
    adoxq %rbx, \w0
    adcxq \zero, \w0
.endm

// Eight rows of `step`, for k = first..first + 7, each storing its finished limb at the next
// offset from `base` and with the window moved up by one limb. The window is back in r8..r15 at
// the end.
.macro zvEightRows step, first, base, offset
    \step \first + 0, \offset + 0(\base), %r8, %r9, %r10, %r11, %r12, %r13, %r14, %r15
    \step \first + 1, \offset + 8(\base), %r9, %r10, %r11, %r12, %r13, %r14, %r15, %r8
    \step \first + 2, \offset + 16(\base), %r10, %r11, %r12, %r13, %r14, %r15, %r8, %r9
    \step \first + 3, \offset + 24(\base), %r11, %r12, %r13, %r14, %r15, %r8, %r9, %r10
    \step \first + 4, \offset + 32(\base), %r12, %r13, %r14, %r15, %r8, %r9, %r10, %r11
    \step \first + 5, \offset + 40(\base), %r13, %r14, %r15, %r8, %r9, %r10, %r11, %r12
    \step \first + 6, \offset + 48(\base), %r14, %r15, %r8, %r9, %r10, %r11, %r12, %r13
    \step \first + 7, \offset + 56(\base), %r15, %r8, %r9, %r10, %r11, %r12, %r13, %r14
.endm

// Row k of a product a * b from the lower or the upper half of b; rsi holds a and rbp b.
.macro zvProductLow k, limb, w0, w1, w2, w3, w4, w5, w6, w7
    zvAddRow 8*(\k)(%rsi), 0(%rbp), \limb, %rcx, \w0, \w1, \w2, \w3, \w4, \w5, \w6, \w7
.endm
.macro zvProductHigh k, limb, w0, w1, w2, w3, w4, w5, w6, w7
    zvAddRow 8*(\k)(%rsi), 64(%rbp), \limb, %rcx, \w0, \w1, \w2, \w3, \w4, \w5, \w6, \w7
.endm

// Row k of the products of the lower half of a with its upper half.
.macro zvCrossHalves k, limb, w0, w1, w2, w3, w4, w5, w6, w7
    zvAddRow 8*(\k)(%rsi), 64(%rsi), \limb, %rcx, \w0, \w1, \w2, \w3, \w4, \w5, \w6, \w7
.endm

// Row k of the reduction, over the lower half of the modulus, whose address is in rbp: the
// quotient k clears the lowest limb of the window, and is kept for the upper half. `limb` is
// not written, since the limb is zero.
.macro zvReduceLow k, limb, w0, w1, w2, w3, w4, w5, w6, w7
    movq \w0, %rdx
    imulq zvN0(%rsp), %rdx
    movq %rdx, zvQ + 8*(\k)(%rsp)
    xorl %esi, %esi
    mulxq 0(%rbp), %rax, %rbx
    adcxq %rax, \w0
    adoxq %rbx, \w1
    mulxq 8(%rbp), %rax, %rbx
    adcxq %rax, \w1
    adoxq %rbx, \w2
    mulxq 16(%rbp), %rax, %rbx
    adcxq %rax, \w2
    adoxq %rbx, \w3
    mulxq 24(%rbp), %rax, %rbx
    adcxq %rax, \w3
    adoxq %rbx, \w4
    mulxq 32(%rbp), %rax, %rbx
    adcxq %rax, \w4
    adoxq %rbx, \w5
    mulxq 40(%rbp), %rax, %rbx
    adcxq %rax, \w5
    adoxq %rbx, \w6
    mulxq 48(%rbp), %rax, %rbx
    adcxq %rax, \w6
    adoxq %rbx, \w7
    mulxq 56(%rbp), %rax, %rbx
    adcxq %rax, \w7
    adoxq %rbx, \w0
    adcxq %rsi, \w0
.endm

// Row k of the reduction over the upper half of the modulus, with the quotient kept.
.macro zvReduceHigh k, limb, w0, w1, w2, w3, w4, w5, w6, w7
    zvAddRow zvQ + 8*(\k)(%rsp), 64(%rbp), \limb, %rsi, \w0, \w1, \w2, \w3, \w4, \w5, \w6, \w7
.endm

// The window += limbs first..first + 7 of the frame's sum; `op` is addq, or adcq to take CF in.
// The carry out is left in CF.
.macro zvAddLimbs op, first
    \op zvT + 8*(\first)(%rsp), %r8
    adcq zvT + 8*(\first) + 8(%rsp), %r9
    adcq zvT + 8*(\first) + 16(%rsp), %r10
    adcq zvT + 8*(\first) + 24(%rsp), %r11
    adcq zvT + 8*(\first) + 32(%rsp), %r12
    adcq zvT + 8*(\first) + 40(%rsp), %r13
    adcq zvT + 8*(\first) + 48(%rsp), %r14
    adcq zvT + 8*(\first) + 56(%rsp), %r15
.endm

.macro zvLoadWindow address
    movq \address, %r8
    movq 8+\address, %r9
    movq 16+\address, %r10
    movq 24+\address, %r11
    movq 32+\address, %r12
    movq 40+\address, %r13
    movq 48+\address, %r14
    movq 56+\address, %r15
.endm

.macro zvStoreWindow address
    movq %r8, \address
    movq %r9, 8+\address
    movq %r10, 16+\address
    movq %r11, 24+\address
    movq %r12, 32+\address
    movq %r13, 40+\address
    movq %r14, 48+\address
    movq %r15, 56+\address
.endm

// Row i of the products of different limbs of a (in rsi) up to limb `last`: the frame's limbs
// 2i + 1..i + last += a[i] * a[i + 1..last], and limb i + last + 1, which no row before has
// written, takes the limb above. rcx holds the high half of the step before.
.macro zvCrossRow i, last
    movq 8*\i(%rsi), %rdx
    xorl %ecx, %ecx
    .set zvJ, \i + 1
    .rept \last - \i
        mulxq 8*zvJ(%rsi), %rax, %rbx
        .if \i
            adcxq zvT + 8*(\i + zvJ)(%rsp), %rax
        .endif
        adoxq %rcx, %rax
        movq %rax, zvT + 8*(\i + zvJ)(%rsp)
        movq %rbx, %rcx
        .set zvJ, zvJ + 1
    .endr
    movl $0, %eax
    adoxq %rax, %rcx
    adcxq %rax, %rcx
    movq %rcx, zvT + 8*(\i + \last + 1)(%rsp)
.endm

// Limbs 2i and 2i + 1 of the frame's sum := twice themselves + a[i]^2, with the doubling's carry
// in CF and the squares' in OF.
.macro zvDoubleAndSquare i
    movq 8*\i(%rsi), %rdx
    mulxq %rdx, %rax, %rbx
    movq zvT + 16*\i(%rsp), %r8
    movq zvT + 16*\i + 8(%rsp), %r9
    adcxq %r8, %r8
    adcxq %r9, %r9
    adoxq %rax, %r8
    adoxq %rbx, %r9
    movq %r8, zvT + 16*\i(%rsp)
    movq %r9, zvT + 16*\i + 8(%rsp)
.endm

.macro zvEnter name
    .globl \name
    .hidden \name
    .type \name, @function
    .p2align 5
\name:
    .cfi_startproc
    endbr64
    .irp register, %rbx, %rbp, %r12, %r13, %r14, %r15
        pushq \register
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset \register, 0
    .endr
    subq $zvFrame, %rsp
    .cfi_adjust_cfa_offset zvFrame
.endm

.macro zvLeave name
    addq $zvFrame, %rsp
    .cfi_adjust_cfa_offset -zvFrame
    .irp register, %r15, %r14, %r13, %r12, %rbp, %rbx
        popq \register
        .cfi_adjust_cfa_offset -8
        .cfi_restore \register
    .endr
    ret
    .cfi_endproc
    .size \name, . - \name
.endm

// The frame's 32 limbs times 2^-1024 modulo n: sixteen rows clear the lower limbs, eight at a time
// over the modulus's lower half, whose quotients then go through its upper half. The result,
// below 2n, goes to out (rdi); its carry above the top limb to rax.
.macro zvReduce
    zvLoadWindow zvT(%rsp)
    zvEightRows zvReduceLow, 0, %rsp, zvT
    zvAddLimbs addq, 8
    movl $0, %ecx
    adcq $0, %rcx
    zvEightRows zvReduceHigh, 0, %rsp, zvT + 64
    // Limbs 16..23, with the carry that went past the window before.
    negq %rcx
    zvAddLimbs adcq, 16
    movl $0, %ecx
    adcq $0, %rcx
    zvStoreWindow zvT + 128(%rsp)
    zvLoadWindow zvT + 64(%rsp)
    zvEightRows zvReduceLow, 8, %rsp, zvT
    zvAddLimbs addq, 16
    adcq $0, %rcx
    zvEightRows zvReduceHigh, 8, %rdi, 0
    // Limbs 24..31 and the carries of limb 24, which may be two.
    xorl %esi, %esi
    adcxq zvT + 192(%rsp), %r8
    adoxq %rcx, %r8
    adcxq zvT + 200(%rsp), %r9
    adoxq %rsi, %r9
    adcxq zvT + 208(%rsp), %r10
    adoxq %rsi, %r10
    adcxq zvT + 216(%rsp), %r11
    adoxq %rsi, %r11
    adcxq zvT + 224(%rsp), %r12
    adoxq %rsi, %r12
    adcxq zvT + 232(%rsp), %r13
    adoxq %rsi, %r13
    adcxq zvT + 240(%rsp), %r14
    adoxq %rsi, %r14
    adcxq zvT + 248(%rsp), %r15
    adoxq %rsi, %r15
    movl $0, %eax
    adcxq %rsi, %rax
    adoxq %rsi, %rax
    zvStoreWindow 64(%rdi)
.endm

    .pushsection .text

// uint64_t zevraAdxWindowMultiply(uint64_t* out, const uint64_t* a, const uint64_t* b,
//                                 const uint64_t* n, uint64_t negatedInverse)
// a * b by quarters, each row of a quarter moving the window on, then the reduction.
    zvEnter zevraAdxWindowMultiply
    movq %rcx, zvN(%rsp)
    movq %r8, zvN0(%rsp)
    movq %rdx, %rbp
    xorl %r8d, %r8d
    xorl %r9d, %r9d
    xorl %r10d, %r10d
    xorl %r11d, %r11d
    xorl %r12d, %r12d
    xorl %r13d, %r13d
    xorl %r14d, %r14d
    xorl %r15d, %r15d
    zvEightRows zvProductLow, 0, %rsp, zvT
    zvEightRows zvProductHigh, 0, %rsp, zvT + 64
    zvStoreWindow zvT + 128(%rsp)
    zvLoadWindow zvT + 64(%rsp)
    zvEightRows zvProductLow, 8, %rsp, zvT + 64
    zvAddLimbs addq, 16
    movq $0, zvCarry(%rsp)
    adcq $0, zvCarry(%rsp)
    zvEightRows zvProductHigh, 8, %rsp, zvT + 128
    addq zvCarry(%rsp), %r8
    adcq $0, %r9
    adcq $0, %r10
    adcq $0, %r11
    adcq $0, %r12
    adcq $0, %r13
    adcq $0, %r14
    adcq $0, %r15
    zvStoreWindow zvT + 192(%rsp)
    movq zvN(%rsp), %rbp
    zvReduce
    zvLeave zevraAdxWindowMultiply

// uint64_t zevraAdxWindowSquare(uint64_t* out, const uint64_t* a, const uint64_t* n,
//                               uint64_t negatedInverse)
// The products of different limbs: those within the lower half of a by rows in memory, those of
// the lower half with the upper one through the window, those within the upper half by rows
// again. Then twice those and the squares of the limbs, and the reduction.
    zvEnter zevraAdxWindowSquare
    movq %rdx, %rbp
    movq %rcx, zvN0(%rsp)
    zvCrossRow 0, 7
    zvCrossRow 1, 7
    zvCrossRow 2, 7
    zvCrossRow 3, 7
    zvCrossRow 4, 7
    zvCrossRow 5, 7
    zvCrossRow 6, 7
    zvLoadWindow zvT + 64(%rsp)
    xorl %r15d, %r15d
    zvEightRows zvCrossHalves, 0, %rsp, zvT + 64
    zvStoreWindow zvT + 128(%rsp)
    zvCrossRow 8, 15
    zvCrossRow 9, 15
    zvCrossRow 10, 15
    zvCrossRow 11, 15
    zvCrossRow 12, 15
    zvCrossRow 13, 15
    zvCrossRow 14, 15
    movq $0, zvT(%rsp)
    movq $0, zvT + 248(%rsp)
    xorl %eax, %eax
    .set zvI, 0
    .rept 16
        zvDoubleAndSquare zvI
        .set zvI, zvI + 1
    .endr
    zvReduce
    zvLeave zevraAdxWindowSquare

    .popsection
)");

namespace cryptomodule {

void adxWindowMultiply(Limb* out, const Limb* a, const Limb* b, const MontgomeryModulus& modulus) {
    const Limb carry = zevraAdxWindowMultiply(out, a, b, modulus.limbs, modulus.negatedInverse);
    reduceOnce(out, carry, modulus.limbs, kAdxWindowWidth);
}

void adxWindowSquare(Limb* out, const Limb* a, const MontgomeryModulus& modulus) {
    const Limb carry = zevraAdxWindowSquare(out, a, modulus.limbs, modulus.negatedInverse);
    reduceOnce(out, carry, modulus.limbs, kAdxWindowWidth);
}

}  // namespace cryptomodule

#endif
