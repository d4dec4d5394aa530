#include "cryptomodule/rsa/moduli.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace cryptomodule::rsa {
namespace {

// Enough for the keys that one process signs and verifies with at a time.
constexpr size_t kCapacity = 16;

struct PrimeEntry {
    Natural p;
    Natural q;
    PrimeModuli moduli;
};

// The most recently used first.
template <typename Value>
class Recent {
public:
    template <typename Matches, typename Make>
    std::shared_ptr<const Value> find(const Natural& n, Matches matches, Make make) {
        {
            const std::lock_guard lock(mutex_);
            const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
                return e.n == n && matches(*e.value);
            });
            if (found != entries_.end()) {
                std::rotate(entries_.begin(), found, found + 1);
                return entries_.front().value;
            }
        }
        // Made outside the lock, so that other keys need not wait for it.
        std::shared_ptr<const Value> value = make();
        const std::lock_guard lock(mutex_);
        const auto stale = std::find_if(entries_.begin(), entries_.end(),
                                        [&](const Entry& e) { return e.n == n; });
        if (stale != entries_.end()) {
            entries_.erase(stale);
        } else if (entries_.size() == kCapacity) {
            entries_.pop_back();
        }
        entries_.insert(entries_.begin(), Entry{n, value});
        return value;
    }

private:
    struct Entry {
        Natural n;
        std::shared_ptr<const Value> value;
    };

    std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace

std::shared_ptr<const Modulus> publicModulus(const Natural& n) {
    static Recent<Modulus> recent;
    return recent.find(
        n, [](const Modulus&) { return true; },
        [&] { return std::make_shared<const Modulus>(Modulus::ofPublic(n)); });
}

std::shared_ptr<const PrimeModuli> primeModuli(const Natural& n, const Natural& p,
                                               const Natural& q) {
    static Recent<PrimeEntry> recent;
    const std::shared_ptr<const PrimeEntry> entry = recent.find(
        n,
        [&](const PrimeEntry& stored) {
            return revealed(stored.p.equalMask(p) & stored.q.equalMask(q));
        },
        [&] {
            return std::make_shared<const PrimeEntry>(PrimeEntry{p, q, {Modulus(p), Modulus(q)}});
        });
    return {entry, &entry->moduli};
}

}  // namespace cryptomodule::rsa
