/*
 * Montgomery products, squares and reductions run here in hand-written assembly, behind thin C++
 * wrappers that pick the routine for a width and pass on the modulus's limbs and its negated
 * inverse. The fixed-width routines build or copy the double-width sum into a stack frame, clear
 * its lower half in blocks of eight limbs, and finish with one subtraction of the modulus that
 * CMOV keeps or drops. The looped routine clears the caller's sum in place instead and leaves that
 * last subtraction to its wrapper. The extern "C" names have to match the labels in the asm block
 * exactly.
 */
#include "cryptomodule/bigint/adx_window.h"

#if ZEVRA_BIGINT_ADX

#include <algorithm>

extern "C" {
using cryptomodule::Limb;
// The Montgomery product, square or reduction, fully reduced.
void zevraAdxWindowMultiply16(Limb* out, const Limb* a, const Limb* b, const Limb* modulus,
                              Limb negatedInverse);
// With 24 limbs, a goes through in three blocks of eight and each block crosses b in three steps,
// which makes 9 * 64 = 576 MULX. Two carry chains run side by side in a row: ADCX touches only CF,
// ADOX only OF, MULX and MOV neither. So zvAddRow can store a limb and zero a register with MOV
// between two steps, where XOR would wipe both chains. The last ADOX adds a high half, at most
// 2^64 - 2, and a carry to a limb that is zero, so OF ends clear and the closing ADC needs CF
// alone.
void zevraAdxWindowMultiply24(Limb* out, const Limb* a, const Limb* b, const Limb* modulus,
                              Limb negatedInverse);
// With 32 limbs there are four blocks, and a carry out of the window has to outlive the rows
// between two additions of stored limbs. Those rows overwrite the flags, so ADC parks the carry as
// 0 or 1 in rdi (rcx in the reduction) and NEG brings it back: negating 1 sets CF, negating 0
// clears it. The next ADC chain adds it at the window's lowest limb, which by then stands eight
// limbs higher, just where the carry belongs. The first addition of a block has no such carry and
// starts with ADD.
void zevraAdxWindowMultiply32(Limb* out, const Limb* a, const Limb* b, const Limb* modulus,
                              Limb negatedInverse);
// Each product of two different limbs is formed once: 28 within the lower half, 64 across the
// halves, 28 within the upper half. With the 16 squares that is 136 MULX, against 256 for a
// general product. The order counts, as each stage adds to limbs that the one before wrote. The
// first rows write limbs 1 to 14, so r15, loaded from limb 15, is cleared before the window rows
// use it. No stage writes limbs 0 and 31, which are zeroed before the doubling, whose two carry
// chains run unbroken through all 16 steps.
void zevraAdxWindowSquare16(Limb* out, const Limb* a, const Limb* modulus, Limb negatedInverse);
// The 48 limbs of t are copied to the frame before out is written, so out may overlap t. Each of
// three blocks finds eight quotients from the modulus's lowest eight limbs, which works only for
// an odd modulus. In a model with 4-bit limbs and n = 7, -1 / n is 9 modulo 16: a lowest limb of 5
// gives q = 45 mod 16 = 13, and 5 + 13 * 7 = 96 = 6 * 16 has a zero limb at the bottom. The
// quotients stay in the frame because the modulus's other limbs are multiplied by them later.
void zevraAdxWindowReduce24(Limb* out, const Limb* t, const Limb* modulus, Limb negatedInverse);
// The last of the four blocks stores its finished limbs straight to out and keeps the top eight in
// the window, with a carry in rcx. The carry counts, since a modulus that fills all 32 limbs has a
// double one bit longer. zvSubtractOnce computes r - n every time and then picks. In a model with
// R = 16, n = 7 and a sum of 111, q is 7 and r = (111 + 49) / 16 = 10, so 10 - 7 = 3 is kept; for
// a sum of 80, q is 0, r is 5, and the borrow brings 5 back.
void zevraAdxWindowReduce32(Limb* out, const Limb* t, const Limb* modulus, Limb negatedInverse);
// The reduction in place, below twice the modulus, with the carry above its top limb returned.
Limb zevraAdxWindowReduceLoop(Limb* sum, const Limb* modulus, Limb negatedInverse, size_t blocks);
}

// Whole functions in assembly, which have every register to themselves. Eight of them hold the
// window; rdx holds the digit of a row, rax and rbx its products' halves. The results go to out
// only once a and b have been read, so out may be either. Every loop is unrolled by the
// assembler, so that what runs and what it loads depend on the width alone.
asm(R"(
// The frame of a routine for `zvW` limbs: the 2 * zvW limbs of the product or square, the zvW
// quotients, -1 / n modulo 2^64, the addresses of the result and the modulus, and a carry.
.macro zvFrameFor width
    .set zvW, \width
    .set zvM, \width / 8
    .set zvT, 0
    .set zvQ, 16 * \width
    .set zvN0, 24 * \width
    .set zvOut, zvN0 + 8
    .set zvN, zvN0 + 16
    .set zvCarry, zvN0 + 24
    .set zvFrame, zvN0 + 32
.endm

// low += the low half of rdx * the limb at `address`, high += its high half; CF and OF carry.
.macro zvStep address, low, high
    mulxq \address, %rax, %rbx
    adcxq %rax, \low
    adoxq %rbx, \high
.endm

// The window += rdx * the eight limbs at `factor`, from limb `first` up; w0 stands above the
// window's top limb.
.macro zvSteps factor, first, w0, w1, w2, w3, w4, w5, w6, w7
    .if \first == 0
        zvStep 0+\factor, \w0, \w1
    .endif
    zvStep 8+\factor, \w1, \w2
    zvStep 16+\factor, \w2, \w3
    zvStep 24+\factor, \w3, \w4
    zvStep 32+\factor, \w4, \w5
    zvStep 40+\factor, \w5, \w6
    zvStep 48+\factor, \w6, \w7
    zvStep 56+\factor, \w7, \w0
.endm

// The window w0..w7 += digit * factor[0..7], where `digit` is an operand in memory and `factor`
// the address of eight limbs. Its lowest limb is then final and is stored at `limb`, and w0
// becomes the limb above the window: a sum of eight limbs and a multiple of eight limbs has nine.
// CF carries the low halves of the products and OF the high ones; XOR clears both, and ADC takes
// in the last carry, so that no register need hold a zero.
.macro zvAddRow digit, factor, limb, w0, w1, w2, w3, w4, w5, w6, w7
    movq \digit, %rdx
    xorl %eax, %eax
    zvStep 0+\factor, \w0, \w1
    movq \w0, \limb
    movq $0, \w0
    zvSteps \factor, 1, \w0, \w1, \w2, \w3, \w4, \w5, \w6, \w7
    adcq $0, \w0
.endm

// Eight rows of `step`, for k = first..first + 7, each storing its finished limb at the next
// offset from `base` and with the window moved up by one limb. The window is back in r8..r15 at
// the end.
.macro zvEightRows step, first, base, offset, factor
    \step \first+0, \offset+0(\base), \factor, %r8, %r9, %r10, %r11, %r12, %r13, %r14, %r15
    \step \first+1, \offset+8(\base), \factor, %r9, %r10, %r11, %r12, %r13, %r14, %r15, %r8
    \step \first+2, \offset+16(\base), \factor, %r10, %r11, %r12, %r13, %r14, %r15, %r8, %r9
    \step \first+3, \offset+24(\base), \factor, %r11, %r12, %r13, %r14, %r15, %r8, %r9, %r10
    \step \first+4, \offset+32(\base), \factor, %r12, %r13, %r14, %r15, %r8, %r9, %r10, %r11
    \step \first+5, \offset+40(\base), \factor, %r13, %r14, %r15, %r8, %r9, %r10, %r11, %r12
    \step \first+6, \offset+48(\base), \factor, %r14, %r15, %r8, %r9, %r10, %r11, %r12, %r13
    \step \first+7, \offset+56(\base), \factor, %r15, %r8, %r9, %r10, %r11, %r12, %r13, %r14
.endm

// Row k of a product a * b, with a in rsi, over the eight limbs of b at `factor`.
.macro zvProductRow k, limb, factor, w0, w1, w2, w3, w4, w5, w6, w7
    zvAddRow 8*(\k)(%rsi), \factor, \limb, \w0, \w1, \w2, \w3, \w4, \w5, \w6, \w7
.endm

// The window += q * n[0..7], for q = w0 * n0 modulo 2^64, which is stored at `quotient`; w0
// becomes zero and moves up as the limb above the window. XOR clears the flags, ADC takes in
// the last carry.
.macro zvQuotientRow n0, quotient, w0, w1, w2, w3, w4, w5, w6, w7
    movq \w0, %rdx
    imulq \n0, %rdx
    movq %rdx, \quotient
    xorl %eax, %eax
    zvSteps 0(%rbp), 0, \w0, \w1, \w2, \w3, \w4, \w5, \w6, \w7
    adcq $0, \w0
.endm

// Row k of the reduction, over the lowest eight limbs of the modulus, whose address is in rbp:
// the quotient k clears the lowest limb of the window, and is kept for the modulus's other
// limbs. Nothing is stored, since the limb is zero.
.macro zvReduceLow k, limb, factor, w0, w1, w2, w3, w4, w5, w6, w7
    zvQuotientRow zvN0(%rsp), zvQ + 8*(\k)(%rsp), \w0, \w1, \w2, \w3, \w4, \w5, \w6, \w7
.endm

// Row k of the reduction over eight more limbs of the modulus, with the quotient kept.
.macro zvReduceRow k, limb, factor, w0, w1, w2, w3, w4, w5, w6, w7
    zvAddRow zvQ + 8*(\k)(%rsp), \factor, \limb, \w0, \w1, \w2, \w3, \w4, \w5, \w6, \w7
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
    movq 0+\address, %r8
    movq 8+\address, %r9
    movq 16+\address, %r10
    movq 24+\address, %r11
    movq 32+\address, %r12
    movq 40+\address, %r13
    movq 48+\address, %r14
    movq 56+\address, %r15
.endm

.macro zvStoreWindow address
    movq %r8, 0+\address
    movq %r9, 8+\address
    movq %r10, 16+\address
    movq %r11, 24+\address
    movq %r12, 32+\address
    movq %r13, 40+\address
    movq %r14, 48+\address
    movq %r15, 56+\address
.endm

// The window += the eight limbs at `address`, rcx at its lowest limb; the carry out goes to rcx.
.macro zvAddLimbsAndCarry address
    xorl %esi, %esi
    adcxq 0+\address, %r8
    adoxq %rcx, %r8
    adcxq 8+\address, %r9
    adoxq %rsi, %r9
    adcxq 16+\address, %r10
    adoxq %rsi, %r10
    adcxq 24+\address, %r11
    adoxq %rsi, %r11
    adcxq 32+\address, %r12
    adoxq %rsi, %r12
    adcxq 40+\address, %r13
    adoxq %rsi, %r13
    adcxq 48+\address, %r14
    adoxq %rsi, %r14
    adcxq 56+\address, %r15
    adoxq %rsi, %r15
    movl $0, %ecx
    adcxq %rsi, %rcx
    adoxq %rsi, %rcx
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

.macro zvEnter name, width
    zvFrameFor \width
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

// The frame's product a * b, with a in rsi and b in rbp, by blocks of eight limbs of a. Each
// block's rows go through b eight limbs at a time, the window moving on by a limb with each row;
// from the second block on, the window takes in the limbs that the blocks before left, with
// their carry in rdi.
.macro zvProduct
    .set zvX, 0
    .rept zvM
        .if zvX
            zvLoadWindow zvT+64*zvX(%rsp)
        .else
            xorl %r8d, %r8d
            xorl %r9d, %r9d
            xorl %r10d, %r10d
            xorl %r11d, %r11d
            xorl %r12d, %r12d
            xorl %r13d, %r13d
            xorl %r14d, %r14d
            xorl %r15d, %r15d
        .endif
        zvEightRows zvProductRow, 8*zvX, %rsp, zvT+64*zvX, 0(%rbp)
        .set zvY, 1
        .rept zvM - 1
            .if zvX
                .if zvY - 1
                    negq %rdi
                    zvAddLimbs adcq, 8*(zvX+zvY)
                .else
                    zvAddLimbs addq, 8*(zvX+zvY)
                .endif
                movl $0, %edi
                adcq $0, %rdi
            .endif
            zvEightRows zvProductRow, 8*zvX, %rsp, zvT+64*(zvX+zvY), 64*zvY(%rbp)
            .set zvY, zvY + 1
        .endr
        .if zvX
            addq %rdi, %r8
            adcq $0, %r9
            adcq $0, %r10
            adcq $0, %r11
            adcq $0, %r12
            adcq $0, %r13
            adcq $0, %r14
            adcq $0, %r15
        .endif
        zvStoreWindow zvT+64*(zvX+zvM)(%rsp)
        .set zvX, zvX + 1
    .endr
.endm

// The result r, its lower limbs at out (rdi), its upper eight in the window and the carry above
// in rcx, is below 2n: out := r - n where that does not borrow, else r. The difference's lower
// limbs go to the frame, where the sum is no longer needed, and the window keeps its upper ones,
// with r's saved; CMOV, which loads its operand either way, picks each limb.
.macro zvSubtractOnce
    zvStoreWindow zvT+8*(zvW-8)(%rsp)
    .set zvI, 0
    .rept zvW - 8
        movq 8*zvI(%rdi), %rbx
        .if zvI
            sbbq 8*zvI(%rbp), %rbx
        .else
            subq 0(%rbp), %rbx
        .endif
        movq %rbx, zvT+8*zvI(%rsp)
        .set zvI, zvI + 1
    .endr
    sbbq 8*(zvW-8)+0(%rbp), %r8
    sbbq 8*(zvW-8)+8(%rbp), %r9
    sbbq 8*(zvW-8)+16(%rbp), %r10
    sbbq 8*(zvW-8)+24(%rbp), %r11
    sbbq 8*(zvW-8)+32(%rbp), %r12
    sbbq 8*(zvW-8)+40(%rbp), %r13
    sbbq 8*(zvW-8)+48(%rbp), %r14
    sbbq 8*(zvW-8)+56(%rbp), %r15
    sbbq $0, %rcx
    .set zvI, 0
    .rept zvW - 8
        movq zvT+8*zvI(%rsp), %rbx
        cmovcq 8*zvI(%rdi), %rbx
        movq %rbx, 8*zvI(%rdi)
        .set zvI, zvI + 1
    .endr
    cmovcq zvT+8*(zvW-8)+0(%rsp), %r8
    cmovcq zvT+8*(zvW-8)+8(%rsp), %r9
    cmovcq zvT+8*(zvW-8)+16(%rsp), %r10
    cmovcq zvT+8*(zvW-8)+24(%rsp), %r11
    cmovcq zvT+8*(zvW-8)+32(%rsp), %r12
    cmovcq zvT+8*(zvW-8)+40(%rsp), %r13
    cmovcq zvT+8*(zvW-8)+48(%rsp), %r14
    cmovcq zvT+8*(zvW-8)+56(%rsp), %r15
    zvStoreWindow 8*(zvW-8)(%rdi)
.endm

// The frame's 2 * zvW limbs times 2^(-64 * zvW) modulo n, n in rbp, by blocks of eight rows:
// the first eight limbs of the modulus find the block's quotients, which then go through its
// other limbs eight at a time, the window taking in the frame's limbs as it goes. The carry that
// a block leaves above the limbs that it stored waits in the frame for the next. The result goes
// to out (rdi), fully reduced.
.macro zvReduce
    movq $0, zvCarry(%rsp)
    .set zvB, 0
    .rept zvM
        zvLoadWindow zvT+64*zvB(%rsp)
        zvEightRows zvReduceLow, 8*zvB, %rsp, zvT, 0(%rbp)
        .set zvS, 1
        .rept zvM - 1
            .if zvS - 1
                negq %rcx
                zvAddLimbs adcq, 8*(zvB+zvS)
            .else
                zvAddLimbs addq, 8*(zvB+zvS)
            .endif
            movl $0, %ecx
            adcq $0, %rcx
            .if zvB - (zvM - 1)
                zvEightRows zvReduceRow, 8*zvB, %rsp, zvT+64*(zvB+zvS), 64*zvS(%rbp)
            .else
                zvEightRows zvReduceRow, 8*zvB, %rdi, 64*(zvS-1), 64*zvS(%rbp)
            .endif
            .set zvS, zvS + 1
        .endr
        addq zvCarry(%rsp), %rcx
        zvAddLimbsAndCarry zvT+64*(zvB+zvM)(%rsp)
        .if zvB - (zvM - 1)
            movq %rcx, zvCarry(%rsp)
            zvStoreWindow zvT+64*(zvB+zvM)(%rsp)
        .else
            zvSubtractOnce
        .endif
        .set zvB, zvB + 1
    .endr
.endm

    .pushsection .text

// uint64_t zevraAdxWindowMultiply<width>(uint64_t* out, const uint64_t* a, const uint64_t* b,
//                                       const uint64_t* n, uint64_t negatedInverse)
.macro zvMultiplyFunction width
    zvEnter zevraAdxWindowMultiply\width, \width
    movq %rdi, zvOut(%rsp)
    movq %rcx, zvN(%rsp)
    movq %r8, zvN0(%rsp)
    movq %rdx, %rbp
    zvProduct
    movq zvOut(%rsp), %rdi
    movq zvN(%rsp), %rbp
    zvReduce
    zvLeave zevraAdxWindowMultiply\width
.endm
    zvMultiplyFunction 16
    zvMultiplyFunction 24
    zvMultiplyFunction 32

// uint64_t zevraAdxWindowReduce<width>(uint64_t* out, const uint64_t* t, const uint64_t* n,
//                                     uint64_t negatedInverse)
// t, of twice width limbs, is copied to the frame first.
.macro zvReduceFunction width
    zvEnter zevraAdxWindowReduce\width, \width
    movq %rdx, %rbp
    movq %rcx, zvN0(%rsp)
    .set zvI, 0
    .rept 2 * \width
        movq 8*zvI(%rsi), %rax
        movq %rax, zvT+8*zvI(%rsp)
        .set zvI, zvI + 1
    .endr
    zvReduce
    zvLeave zevraAdxWindowReduce\width
.endm
    zvReduceFunction 24
    zvReduceFunction 32

// uint64_t zevraAdxWindowSquare16(uint64_t* out, const uint64_t* a, const uint64_t* n,
//                                 uint64_t negatedInverse)
// The products of different limbs: those within the lower half of a by rows in memory, those of
// the lower half with the upper one through the window, those within the upper half by rows
// again. Then twice those and the squares of the limbs, and the reduction.
    zvEnter zevraAdxWindowSquare16, 16
    movq %rdx, %rbp
    movq %rcx, zvN0(%rsp)
    zvCrossRow 0, 7
    zvCrossRow 1, 7
    zvCrossRow 2, 7
    zvCrossRow 3, 7
    zvCrossRow 4, 7
    zvCrossRow 5, 7
    zvCrossRow 6, 7
    zvLoadWindow zvT+64(%rsp)
    xorl %r15d, %r15d
    zvEightRows zvProductRow, 0, %rsp, zvT+64, 64(%rsi)
    zvStoreWindow zvT+128(%rsp)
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
    zvLeave zevraAdxWindowSquare16

// Rows of the looped reduction, where rsi and rdi point into the sum and the quotients and no
// register is free for a zero: XOR clears the flags, ADC takes in the last carry. The frame holds
// up to 128 quotients, -1 / n modulo 2^64, the modulus's address, the number of blocks, the
// carry that a block leaves and the counts of the loops.
.macro zvLoopLow k, limb, factor, w0, w1, w2, w3, w4, w5, w6, w7
    zvQuotientRow zvLoopN0(%rsp), 8*(\k)(%rdi), \w0, \w1, \w2, \w3, \w4, \w5, \w6, \w7
.endm

.macro zvLoopRow k, limb, factor, w0, w1, w2, w3, w4, w5, w6, w7
    zvAddRow 8*(\k)(%rdi), \factor, \limb, \w0, \w1, \w2, \w3, \w4, \w5, \w6, \w7
.endm

.set zvLoopQ, 0
.set zvLoopN0, 1024
.set zvLoopN, zvLoopN0 + 8
.set zvLoopBlocks, zvLoopN0 + 16
.set zvLoopCarry, zvLoopN0 + 24
.set zvLoopOuter, zvLoopN0 + 32
.set zvLoopInner, zvLoopN0 + 40
.set zvLoopFrame, zvLoopN0 + 48

// uint64_t zevraAdxWindowReduceLoop(uint64_t* sum, const uint64_t* n, uint64_t negatedInverse,
//                                   size_t blocks)
// The reduction of zvReduce in loops, for moduli of 8 * blocks limbs (blocks from 2 to 16): the
// sum, of 16 * blocks limbs, is reduced in place, its upper half taking the result and the carry
// above it returned.
    .globl zevraAdxWindowReduceLoop
    .hidden zevraAdxWindowReduceLoop
    .type zevraAdxWindowReduceLoop, @function
    .p2align 5
zevraAdxWindowReduceLoop:
    .cfi_startproc
    endbr64
    .irp register, %rbx, %rbp, %r12, %r13, %r14, %r15
        pushq \register
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset \register, 0
    .endr
    subq $zvLoopFrame, %rsp
    .cfi_adjust_cfa_offset zvLoopFrame
    movq %rdx, zvLoopN0(%rsp)
    movq %rsi, zvLoopN(%rsp)
    movq %rcx, zvLoopBlocks(%rsp)
    movq %rcx, zvLoopOuter(%rsp)
    movq $0, zvLoopCarry(%rsp)
    movq %rdi, %rsi
    leaq zvLoopQ(%rsp), %rdi
1:
    movq zvLoopN(%rsp), %rbp
    zvLoadWindow 0(%rsi)
    zvEightRows zvLoopLow, 0, %rsi, 0, 0(%rbp)
    xorl %ecx, %ecx
    movq zvLoopBlocks(%rsp), %rax
    decq %rax
    movq %rax, zvLoopInner(%rsp)
2:
    leaq 64(%rsi), %rsi
    leaq 64(%rbp), %rbp
    negq %rcx
    adcq 0(%rsi), %r8
    adcq 8(%rsi), %r9
    adcq 16(%rsi), %r10
    adcq 24(%rsi), %r11
    adcq 32(%rsi), %r12
    adcq 40(%rsi), %r13
    adcq 48(%rsi), %r14
    adcq 56(%rsi), %r15
    movl $0, %ecx
    adcq $0, %rcx
    zvEightRows zvLoopRow, 0, %rsi, 0, 0(%rbp)
    decq zvLoopInner(%rsp)
    jnz 2b
    leaq 64(%rsi), %rsi
    addq zvLoopCarry(%rsp), %rcx
    xorl %eax, %eax
    adcxq 0(%rsi), %r8
    adoxq %rcx, %r8
    adcxq 8(%rsi), %r9
    adoxq %rax, %r9
    adcxq 16(%rsi), %r10
    adoxq %rax, %r10
    adcxq 24(%rsi), %r11
    adoxq %rax, %r11
    adcxq 32(%rsi), %r12
    adoxq %rax, %r12
    adcxq 40(%rsi), %r13
    adoxq %rax, %r13
    adcxq 48(%rsi), %r14
    adoxq %rax, %r14
    adcxq 56(%rsi), %r15
    adoxq %rax, %r15
    movl $0, %ecx
    adcxq %rax, %rcx
    adoxq %rax, %rcx
    movq %rcx, zvLoopCarry(%rsp)
    zvStoreWindow 0(%rsi)
    movq zvLoopBlocks(%rsp), %rax
    decq %rax
    shlq $6, %rax
    subq %rax, %rsi
    leaq 64(%rdi), %rdi
    decq zvLoopOuter(%rsp)
    jnz 1b
    movq zvLoopCarry(%rsp), %rax
    addq $zvLoopFrame, %rsp
    .cfi_adjust_cfa_offset -zvLoopFrame
    .irp register, %r15, %r14, %r13, %r12, %rbp, %rbx
        popq \register
        .cfi_adjust_cfa_offset -8
        .cfi_restore \register
    .endr
    ret
    .cfi_endproc
    .size zevraAdxWindowReduceLoop, . - zevraAdxWindowReduceLoop

    .popsection
)");

namespace cryptomodule {

// Gives a * b / R modulo the modulus, with R = 2^(64 * Width). The single subtraction at the end
// relies on a * b being below modulus * R: as q is below R, (a * b + q * n) / R is then below 2n.
// Operands below the modulus meet this. out may be a or b, but must not overlap the modulus, which
// the last block still reads after it has begun to write out.
template <size_t Width>
void adxWindowMultiply(Limb* out, const Limb* a, const Limb* b, const MontgomeryModulus& modulus) {
    // The macros count in blocks of eight limbs and set up their carry registers only in a block's
    // second step, so the assembly fits multiples of eight from 16 up. Without this check, the
    // last arm below would give any other width the routine for 32 limbs, which would run past the
    // end of shorter operands.
    static_assert(Width == 16 || Width == 24 || Width == 32);
    // The choice is made at compile time, so each instantiation calls one fixed routine and tests
    // nothing at run time.
    constexpr auto routine = Width == 16   ? zevraAdxWindowMultiply16
                             : Width == 24 ? zevraAdxWindowMultiply24
                                           : zevraAdxWindowMultiply32;
    // modulus.width is not passed on. The routine reads exactly Width limbs of a, b and
    // modulus.limbs whatever that field says, so the caller has to match the two. negatedInverse
    // arrives in r8, which the window needs, and the routine therefore moves it to the frame
    // before the first row.
    routine(out, a, b, modulus.limbs, modulus.negatedInverse);
}

// Gives the same result as adxWindowMultiply<16> with a for both factors, from about half the
// multiplications in the product phase; the reduction phase is the same. It needs a modulus of 16
// limbs and a square below modulus * R, for which a below the modulus is enough.
void adxWindowSquare16(Limb* out, const Limb* a, const MontgomeryModulus& modulus) {
    // The square's 32 limbs live in the routine's own frame and a is read in full before out is
    // written, so squaring in place works and the caller provides no scratch space.
    zevraAdxWindowSquare16(out, a, modulus.limbs, modulus.negatedInverse);
}

// Does the second half of a product's work alone, on a sum that the caller has formed. The bound
// on the sum is what makes one subtraction enough: a sum of modulus * R or more can leave a result
// that is still not below the modulus, and nothing here detects that.
template <size_t Width>
void adxWindowReduce(Limb* out, const Limb* sum, const MontgomeryModulus& modulus) {
    // Only these two widths have an unrolled reduction. A sum for a modulus of 16 limbs can go
    // through adxWindowReduceInPlace, which takes its width at run time.
    static_assert(Width == 24 || Width == 32);
    constexpr auto routine = Width == 24 ? zevraAdxWindowReduce24 : zevraAdxWindowReduce32;
    routine(out, sum, modulus.limbs, modulus.negatedInverse);
}

// Two nested loops, whose counts come from the width alone, replace the unrolled code. Each outer
// pass clears the eight lowest limbs still standing, and the inner loop takes the eight quotients
// through the rest of the modulus, writing finished limbs back into the sum. The carry above a
// pass waits in the frame and joins the next pass eight limbs further up. At the end the upper
// half holds the result and the lower half only leftovers, so the sum cannot be used again.
void adxWindowReduceInPlace(Limb* out, Limb* sum, const MontgomeryModulus& modulus) {
    const size_t width = modulus.width;
    // A modulus of 40 limbs gives 5 blocks. The division has to be exact: 20 limbs would give 2
    // blocks, and only 16 limbs would be reduced. At least 2 blocks are needed because the inner
    // loop counts blocks - 1 down and tests after the decrement, so a count of zero would wrap
    // around. At most 16 fit, as the frame has room for 16 * 8 = 128 quotients.
    const Limb carry =
        zevraAdxWindowReduceLoop(sum, modulus.limbs, modulus.negatedInverse, width / kWindowLimbs);
    // Dropping the cleared lower half is the division by R. This is the first write to out, after
    // the assembly has finished with the sum, so out may be the start of sum: the two halves do
    // not overlap.
    std::copy_n(sum + width, width, out);
    // The result is carry * 2^(64 * width) + out, below twice the modulus, so carry is 0 or 1 and
    // one subtraction is enough. The carry has to go along: in a model with one 4-bit limb and a
    // modulus of 13, a result of 20 is carry 1 and limb 4. The 4 alone looks reduced, while the
    // right answer is 20 - 13 = 7.
    reduceOnce(out, carry, modulus.limbs, width);
}

// The header only declares the templates, so other translation units link against the
// instantiations made here. A further width needs its assembly routine, its extern "C"
// declaration, an arm in the choice above, a place in the static_assert and a line here.
template void adxWindowMultiply<16>(Limb*, const Limb*, const Limb*, const MontgomeryModulus&);
template void adxWindowMultiply<24>(Limb*, const Limb*, const Limb*, const MontgomeryModulus&);
template void adxWindowMultiply<32>(Limb*, const Limb*, const Limb*, const MontgomeryModulus&);
template void adxWindowReduce<24>(Limb*, const Limb*, const MontgomeryModulus&);
template void adxWindowReduce<32>(Limb*, const Limb*, const MontgomeryModulus&);

}  // namespace cryptomodule

#endif
