#include "cryptomodule/rsa/blinding.h"

#include <pthread.h>
#include <unistd.h>
#include <atomic>

#include "cryptomodule/bigint/random_natural.h"
#include "cryptomodule/core/error.h"

namespace cryptomodule::rsa {
namespace {

// The forks that this process and its ancestors made, counted in each child. The process id
// alone would not do, since a child may be given the id of an ancestor that has ended; it is
// compared as well for children made without fork().
std::atomic<uint64_t> forkCount{0};

// Only a shortage of memory keeps the handler out; a pair is then never used twice.
bool forksCounted() {
    static const bool registered =
        pthread_atfork(nullptr, nullptr, [] { forkCount.fetch_add(1); }) == 0;
    return registered;
}

}  // namespace

BlindingPair Blinding::take(const Modulus& n, const Natural& e) {
    const std::lock_guard lock(mutex_);
    if (!fresh(e)) {
        draw(n, e);
    }
    BlindingPair pair = *pair_;
    pair_->factor = n.multiply(pair_->factor, pair_->factor);
    pair_->inverse = n.multiply(pair_->inverse, pair_->inverse);
    ++uses_;
    return pair;
}

bool Blinding::fresh(const Natural& e) const {
    return pair_ && uses_ < kBlindingUses && forksCounted() && forks_ == forkCount.load() &&
           process_ == getpid() && e_ == e;
}

void Blinding::draw(const Modulus& n, const Natural& e) {
    pair_.reset();
    const Natural r = randomBelow(n.value());
    std::optional<Natural> inverse = n.inverse(r);
    require(inverse.has_value(), CRYPT_ERR_NOT_COPRIME);
    pair_ = BlindingPair{n.publicPower(r, e), std::move(*inverse)};
    e_ = e;
    uses_ = 0;
    process_ = getpid();
    forks_ = forkCount.load();
}

}  // namespace cryptomodule::rsa
