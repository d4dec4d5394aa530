// ARIA (RFC 5794): the key schedule, and the portable rounds.
#include <algorithm>

#include "cryptomodule/cipher/aria_boxes.h"
#include "cryptomodule/cipher/round_keys.h"
#include "cryptomodule/core/cpu.h"
#include "cryptomodule/core/hex.h"

namespace cryptomodule {
namespace {

// Each key length starts at a different constant: 16 bytes at the first, 24 at the second and 32
// at the third, wrapping round.
constexpr std::array<uint8_t, kLongBlock> kKeyConstants[] = {
    hexBytes("517cc1b727220a94fe13abe8fa9a6ee0"),
    hexBytes("6db14acc9e21c820ff28b1d5ef5de2b0"),
    hexBytes("db92371d2126e9700324977504e8c90e"),
};

// To the right, for each four round keys.
constexpr unsigned kKeyRotations[] = {19, 31, 128 - 61, 128 - 31, 128 - 19};

template <AriaLayer Layer>
uint32_t substitute(uint32_t word) {
    const auto byte = [&](unsigned i) {
        return uint32_t{kAriaBoxes[(i + Layer) % 4][byteOf(word, i)]} << (8 * i);
    };
    return byte(0) | byte(1) | byte(2) | byte(3);
}

template <AriaLayer Layer>
Words substitute(const Words& s) {
    return {substitute<Layer>(s[0]), substitute<Layer>(s[1]), substitute<Layer>(s[2]),
            substitute<Layer>(s[3])};
}

// Each byte becomes the XOR of the other three.
uint32_t mixBytes(uint32_t word) {
    const uint32_t next = std::rotr(word, 8);
    // Byte i of `next` is byte i + 1 of the word, and the rotated term adds bytes i + 2 and i + 3.
    return next ^ std::rotr(word ^ next, 16);
}

Words mixWords(const Words& s) {
    return {s[0] ^ s[1] ^ s[2], s[0] ^ s[2] ^ s[3], s[0] ^ s[1] ^ s[3], s[1] ^ s[2] ^ s[3]};
}

// The diffusion layer A, factored into operations on whole words. It is its own inverse.
Words diffuse(const Words& s) {
    const Words t = mixWords({mixBytes(s[0]), mixBytes(s[1]), mixBytes(s[2]), mixBytes(s[3])});
    // Between the two mixes, the second word swaps neighbouring bytes, the third swaps its halves
    // and the fourth reverses its bytes; the first stays as it is.
    return mixWords({t[0], std::rotr(byteSwap(t[1]), 16), std::rotr(t[2], 16), byteSwap(t[3])});
}

template <AriaLayer Layer>
Words round(const Words& state, const Words& key) {
    return diffuse(substitute<Layer>(state ^ key));
}

[[gnu::flatten]] Words transform(const RoundKeys& schedule, Words state) {
    const Words* key = schedule.keys.data();
    for (size_t i = 2; i < schedule.rounds; i += 2, key += 2) {
        state = round<kEvenLayer>(round<kOddLayer>(state, key[0]), key[1]);
    }
    // The last round has a second key in place of the diffusion. With 12 rounds the loop does ten
    // of them with keys 0 to 9, and this line uses keys 10 to 12.
    return substitute<kEvenLayer>(round<kOddLayer>(state, key[0]) ^ key[1]) ^ key[2];
}

// The state as a big-endian number, rotated. No distance here is a multiple of 32.
Words rotateRight(const Words& s, unsigned bits) {
    const auto word = [&](unsigned i) {
        // The 4 keeps the unsigned index from going below zero. For 67 bits, word 0 joins s[2]
        // shifted right by 3 with s[1] shifted left by 29.
        const unsigned source = i + 4 - bits / 32;
        return byteSwap(byteSwap(s[source % 4]) >> (bits % 32) | byteSwap(s[(source - 1) % 4])
                                                                     << (32 - bits % 32));
    };
    return {word(0), word(1), word(2), word(3)};
}

RoundKeys expand(ByteView key) {
    SecretArray<uint8_t, 2 * kLongBlock> padded;
    std::ranges::copy(key, padded.data());
    const size_t sizeClass = (key.size() - kLongBlock) / 8;
    const auto constant = [&](size_t i) {
        return loadWords(kKeyConstants[(sizeClass + i) % 3].data());
    };

    SecretArray<Words, 4> w;
    w[0] = loadWords(padded.data());
    w[1] = round<kOddLayer>(w[0], constant(0)) ^ loadWords(&padded[kLongBlock]);
    w[2] = round<kEvenLayer>(w[1], constant(1)) ^ w[0];
    w[3] = round<kOddLayer>(w[2], constant(2)) ^ w[1];

    RoundKeys schedule{.rounds = 12 + 2 * sizeClass};
    // There is one more key than rounds. Key 5, for example, is w[1] ^ (w[2] rotated right by 31);
    // only a 32-byte key reaches the fifth rotation, for key 16.
    for (size_t i = 0; i <= schedule.rounds; ++i) {
        schedule.keys[i] = w[i % 4] ^ rotateRight(w[(i + 1) % 4], kKeyRotations[i / 4]);
    }
    return schedule;
}

}  // namespace

BlockCipherPtr makeAria(ByteView key) {
    const RoundKeys forward = expand(key);
    // Decryption runs the same rounds as encryption and differs only in this schedule.
    const RoundKeys backward = forward.inverted(diffuse);
#if defined(__x86_64__)
    if (cpu().aes) {
        return makeAriaX86(forward, backward);
    }
#endif
    return std::make_unique<WordCipher<transform, transform>>(forward, backward);
}

}  // namespace cryptomodule
