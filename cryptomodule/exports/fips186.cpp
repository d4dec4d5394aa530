// The generators of FIPS 186-2, and the key generation and derivation that stand on them.
#include "cryptomodule/random/fips186.h"

#include <algorithm>

#include "cryptomodule/api/ciphers.h"
#include "cryptomodule/api/random.h"
#include "cryptomodule/exports/arguments.h"
#include "cryptomodule/exports/guard.h"
#include "cryptomodule/random/seed.h"
#include "cryptomodule/random/system_random.h"

using namespace cryptomodule;

namespace {

using Edition = Fips186Generator::Edition;

constexpr size_t kOutputSize = Fips186Generator::kOutputSize;
constexpr int32_t kMostOutputs = 10;
constexpr int32_t kLongestSymmetricKey = 64;
constexpr size_t kLongestDerivedKey = 3 * kOutputSize;

constexpr uint8_t kMasterSaltSuffix[] = {'H', 'b', 'q', '4', 'T', 'n', '8', 'W', 'z'};
constexpr uint32_t kMasterIterations = 1302;
constexpr size_t kMasterKeySize = 40;

// Writes output `index`, and applies the continuous test against the one before it.
void deliver(_KOctetString* outputs, int32_t index, ByteView value) {
    std::fill_n(bufferOf(&outputs[index]), kOutputSize, 0);
    copyOutput(&outputs[index], value);
    require(index == 0 || !std::equal(value.begin(), value.end(), outputs[index - 1].data),
            CRYPT_ERR_RANDOM_TEST);
}

void generate(Edition edition, _KOctetString* outputs, const _KOctetString* xkey,
              const _KOctetString* xseeds, int32_t count, const _KOctetString* q) {
    require(count > 0 && outputs != nullptr && xseeds != nullptr);
    Fips186Generator generator = q != nullptr ? Fips186Generator(edition, inputOf(xkey), inputOf(q))
                                              : Fips186Generator(edition, inputOf(xkey));
    for (int32_t i = 0; i < count; ++i) {
        deliver(outputs, i, generator.next(inputOf(&xseeds[i])));
    }
}

void generateFresh(Edition edition, _KOctetString* outputs, int32_t count) {
    require(count >= 1 && count <= kMostOutputs && outputs != nullptr);
    Fips186Generator generator(edition, freshSeed());
    for (int32_t i = 0; i < count; ++i) {
        deliver(outputs, i, generator.next(randomBytes(kOutputSize)));
    }
}

// After a failure, out.length counts the blocks that were finished.
void derive(_KOctetString& out, ByteView passPhrase, ByteView salt, uint32_t iterations,
            size_t length) {
    out.length = 0;
    for (uint32_t index = 0; out.length < length; ++index) {
        const SecretBytes block = derivedBlock(passPhrase, salt, iterations, index);
        const size_t taken = std::min(block.size(), length - out.length);
        std::copy_n(block.data(), taken, bufferOf(&out) + out.length);
        out.length += static_cast<uint32_t>(taken);
    }
}

}  // namespace

ReturnCode PRN_FIPS186_2_v2000(_KOctetString* outputs, const _KOctetString* xkey,
                               const _KOctetString* xseeds, int32_t count, const _KOctetString* q) {
    return gatedNonApproved([&] { generate(Edition::Of2000, outputs, xkey, xseeds, count, q); });
}

ReturnCode PRN_FIPS186_2_v2001(_KOctetString* outputs, const _KOctetString* xkey,
                               const _KOctetString* xseeds, int32_t count, const _KOctetString* q) {
    return gated([&] { generate(Edition::Of2001, outputs, xkey, xseeds, count, q); });
}

ReturnCode Pseudorand_Random_Function(_KOctetString* out, const _KOctetString* key,
                                      const _KOctetString* data) {
    return PRN_FIPS186_2_v2001(out, key, data, 1, nullptr);
}

ReturnCode RNG_FIPS186_2000(_KOctetString* outputs, int32_t count) {
    return gatedNonApproved([&] { generateFresh(Edition::Of2000, outputs, count); });
}

ReturnCode RNG_FIPS186(_KOctetString* outputs, int32_t count) {
    return gated([&] { generateFresh(Edition::Of2001, outputs, count); });
}

ReturnCode SymmKeyGen(_KOctetString* out, int32_t length) {
    return gated([&] {
        require(length >= 1 && length <= kLongestSymmetricKey);
        const size_t count = (length + kOutputSize - 1) / kOutputSize;
        SecretBytes bytes(count * kOutputSize);
        std::vector<_KOctetString> outputs;
        for (size_t at = 0; at < bytes.size(); at += kOutputSize) {
            outputs.push_back({0, &bytes[at]});
        }
        generateFresh(Edition::Of2001, outputs.data(), static_cast<int32_t>(count));
        allocateOutput(out, ByteView(bytes).first(length));
    });
}

ReturnCode PBKDF2(_KOctetString* out, const _KOctetString* passPhrase, const _KOctetString* salt,
                  uint32_t iterations, uint32_t length) {
    return gated([&] {
        require(length <= kLongestDerivedKey);
        derive(required(out), inputOf(passPhrase), inputOf(salt), iterations, length);
    });
}

ReturnCode PassPhrase2MasterKey(_KOctetString* out, const _KOctetString* passPhrase) {
    return gated([&] {
        const ByteView phrase = inputOf(passPhrase);
        const DigestValue salt = Digest(kSha1).update(phrase).update(kMasterSaltSuffix).finish();
        AllocatedOutput output(out, kMasterKeySize);
        derive(*out, phrase, salt, kMasterIterations, kMasterKeySize);
        output.keep(kMasterKeySize);
    });
}
