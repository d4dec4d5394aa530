/*
 * Condenses kernel randomness into a 32-byte seed and then chains samples of the clocks, the
 * system and the process id into it, one hash for each.
 */
#include "cryptomodule/random/seed.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>

#include "cryptomodule/random/system_random.h"

namespace cryptomodule {
namespace {

constexpr size_t kKernelBytes = 128;

// The old seed is hashed along with the sample, so a predictable sample does not replace what came
// before. It reads the object's raw memory.
template <typename Sample>
void mix(DigestValue& seed, const Sample& sample) {
    const ByteView bytes(reinterpret_cast<const uint8_t*>(&sample), sizeof sample);
    seed = Digest(kSha256).update(seed).update(bytes).finish();
}

// What a query such as uname() fills in; zeros where it fails.
template <typename Record>
Record sampleOf(int (*query)(Record*)) {
    Record record{};
    query(&record);
    return record;
}

}  // namespace

DigestValue freshSeed() {
    DigestValue seed = digestOf(kSha256, randomBytes(kKernelBytes));
    mix(seed, std::chrono::steady_clock::now());
    mix(seed, std::chrono::system_clock::now());
    mix(seed, sampleOf(sysinfo));
    mix(seed, sampleOf(uname));
    mix(seed, getpid());
    return seed;
}

}  // namespace cryptomodule
