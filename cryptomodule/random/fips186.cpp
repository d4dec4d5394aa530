/*
 * Produces pseudorandom values from a key register that moves on with every output, and builds a
 * keyed function and a password derivation on top. Each step hashes the register plus the caller's
 * seed and adds the result back into the register. The generator object carries state between
 * calls, while pseudoRandomFunction starts a new one each time, so equal inputs give equal
 * outputs.
 */
#include "cryptomodule/random/fips186.h"

#include <algorithm>

#include "cryptomodule/core/endian.h"
#include "cryptomodule/core/error.h"
#include "cryptomodule/core/hex.h"
#include "cryptomodule/digest/sha1.h"

namespace cryptomodule {
namespace {

constexpr size_t kBits = 8 * Fips186Generator::kOutputSize;
constexpr auto kExampleQ = hexBytes("c773218c737ec8ee993b4f2ded30f48edace915f");

constexpr size_t inWholeWords(size_t bytes) {
    return (bytes + 3) / 4 * 4;
}

}  // namespace

Fips186Generator::Fips186Generator(Edition edition, ByteView xkey)
    : Fips186Generator(edition, xkey, kExampleQ) {}

Fips186Generator::Fips186Generator(Edition edition, ByteView xkey, ByteView q)
    : edition_(edition),
      xkey_(Natural::fromBytes(xkey)),
      xkeyBits_(8 * inWholeWords(xkey.size())),
      q_(Natural::fromBytes(q)) {
    // Two values of G modulo a longer q would not fit an output.
    require(edition == Edition::Of2000 || q_.bitLength() <= kBits);
}

Natural Fips186Generator::applyG(const Natural& xseed) const {
    // A key of 5 bytes counts as 8, so the low 64 bits of the seed are compared. An empty key
    // skips the test.
    require(xkeyBits_ == 0 || xkey_ != xseed.lowBits(xkeyBits_));
    return Natural::fromBytes(fips186G(kSha1Initial, (xkey_ + xseed).toBytes(kOutputSize)));
}

void Fips186Generator::advance(const Natural& by) {
    // From the first step on the register is 160 bits long, however long the key was, and later
    // comparisons cover 160 bits.
    xkey_ = (xkey_ + by + 1).lowBits(kBits);
    xkeyBits_ = kBits;
}

SecretBytes Fips186Generator::next(ByteView xseed) {
    const Natural seed = Natural::fromBytes(xseed);
    const Natural first = applyG(seed);
    Natural value;
    if (edition_ == Edition::Of2000) {
        // This edition feeds the reduced value back into the register; the other feeds back each
        // full output of G.
        value = first % q_;
        advance(value);
    } else {
        advance(first);
        // The seed is the same as for `first`, so the register must have advanced in between, or
        // both halves would be equal.
        const Natural second = applyG(seed);
        advance(second);
        value = ((first << kBits) + second) % q_;
    }
    // A value of 17 bytes comes out as 20, and one of 16 bytes as 16.
    return value.toBytes(inWholeWords(value.byteLength()));
}

SecretBytes pseudoRandomFunction(ByteView key, ByteView data) {
    return Fips186Generator(Fips186Generator::Edition::Of2001, key).next(data);
}

SecretBytes derivedBlock(ByteView passPhrase, ByteView salt, uint32_t iterations, uint32_t index) {
    SecretBytes link(salt.size() + sizeof index);
    std::ranges::copy(salt, link.data());
    storeLittle(&link[salt.size()], index);

    SecretBytes block(Fips186Generator::kOutputSize);
    // Zero iterations count as one. Three give the XOR of three links, each made from the one
    // before.
    for (uint32_t left = std::max(iterations, 1U); left != 0; --left) {
        link = pseudoRandomFunction(passPhrase, link);
        // The bound is the link's own size, since a link with leading zero words is shorter than
        // the block.
        for (size_t i = 0; i < link.size(); ++i) {
            block[i] ^= link[i];
        }
    }
    return block;
}

}  // namespace cryptomodule
