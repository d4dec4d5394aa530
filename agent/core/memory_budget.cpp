#include "agent/core/memory_budget.h"

#include <utility>

#include "platform/code_page.h"
#include "platform/settings.h"

namespace agent {
namespace {

constexpr std::int64_t kDefaultBudgetMiB = 256;
constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kValueOverhead = 48;  // A node of the parsed tree, with its map entry.
// Shares up to this size may take the last part of the budget, which larger ones leave to them:
// so that a few large requests that fill the budget leave the small commands of other pages served.
constexpr std::size_t kSmallShare = 64U << 10;
constexpr std::size_t kSmallSharesPart = 16;  // The part of the budget kept for small shares.

}  // namespace

BudgetExceeded::BudgetExceeded() : std::runtime_error("메모리 한도를 넘음"_ko) {}

MemoryBudget::Share::Share(Share&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

MemoryBudget::Share& MemoryBudget::Share::operator=(Share&& other) noexcept {
    if (this != &other) {
        Share old(std::move(*this));
        budget_ = std::exchange(other.budget_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

MemoryBudget::Share::~Share() {
    if (budget_ != nullptr) {
        budget_->used_ -= bytes_;
    }
}

std::optional<MemoryBudget::Share> MemoryBudget::tryReserve(std::size_t bytes) {
    const std::size_t limit = bytes <= kSmallShare ? limit_ : limit_ - limit_ / kSmallSharesPart;
    std::size_t used = used_.load();
    do {
        // Bytes reserved anyway may have taken it past its limit.
        if (used > limit || bytes > limit - used) {
            return std::nullopt;
        }
    } while (!used_.compare_exchange_weak(used, used + bytes));
    return Share(*this, bytes);
}

MemoryBudget::Share MemoryBudget::reserve(std::size_t bytes) {
    if (auto share = tryReserve(bytes)) {
        return std::move(*share);
    }
    throw BudgetExceeded();
}

MemoryBudget::Share MemoryBudget::reserveAnyway(std::size_t bytes) {
    used_ += bytes;
    return {*this, bytes};
}

MemoryBudget& memoryBudget() {
    static MemoryBudget budget([] {
        const auto mebibytes =
            platform::Settings::forUser().number("agent", "memoryBudget", kDefaultBudgetMiB);
        return static_cast<std::size_t>(mebibytes > 0 ? mebibytes : kDefaultBudgetMiB) * kMiB;
    }());
    return budget;
}

std::size_t approximateSize(const Json::Value& value) {
    std::size_t size = kValueOverhead;
    if (value.isString()) {
        const char* begin = nullptr;
        const char* end = nullptr;
        value.getString(&begin, &end);
        size += static_cast<std::size_t>(end - begin);
    } else if (value.isObject()) {
        // The name is measured in place: a copy of each would cost more than the rest.
        for (auto member = value.begin(); member != value.end(); ++member) {
            const char* end = nullptr;
            const char* name = member.memberName(&end);
            size += static_cast<std::size_t>(end - name) + approximateSize(*member);
        }
    } else if (value.isArray()) {
        for (const Json::Value& item : value) {
            size += approximateSize(item);
        }
    }
    return size;
}

}  // namespace agent
