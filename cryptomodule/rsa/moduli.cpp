#include "cryptomodule/rsa/moduli.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace cryptomodule::rsa {
namespace {

// Enough for the keys that one process signs and verifies with at a time.
constexpr size_t kCapacity = 16;

// The most recently used first.
class RecentModuli {
public:
    std::shared_ptr<KeyModulus> find(const Natural& n) {
        {
            const std::lock_guard lock(mutex_);
            const auto found = std::find_if(entries_.begin(), entries_.end(),
                                            [&](const Entry& e) { return e.n == n; });
            if (found != entries_.end()) {
                std::rotate(entries_.begin(), found, found + 1);
                return entries_.front().setUp;
            }
        }
        // Made outside the lock, so that other keys need not wait for it.
        auto setUp = std::make_shared<KeyModulus>(n);
        const std::lock_guard lock(mutex_);
        const auto stale = std::find_if(entries_.begin(), entries_.end(),
                                        [&](const Entry& e) { return e.n == n; });
        if (stale != entries_.end()) {
            entries_.erase(stale);
        } else if (entries_.size() == kCapacity) {
            entries_.pop_back();
        }
        entries_.insert(entries_.begin(), Entry{n, setUp});
        return setUp;
    }

private:
    struct Entry {
        Natural n;
        std::shared_ptr<KeyModulus> setUp;
    };

    std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace

std::shared_ptr<KeyModulus> publicModulus(const Natural& n) {
    static RecentModuli recent;
    return recent.find(n);
}

}  // namespace cryptomodule::rsa
