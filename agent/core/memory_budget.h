// One limit on the bytes that pages can make the agent keep: channels, module instances, requests
// from their head until their results, queued commands and their unfetched results, and replies
// that a client has not read yet. A holder
// reserves a share before it keeps the bytes and gives it back by destroying the share. Past the
// limit a reservation fails, and the request that asked for it gets code 5. The last sixteenth of
// the budget is kept for shares of at most 64 KiB, so that large requests that fill the budget
// still leave the small commands of other pages served.
#pragma once

#include <json/value.h>

#include <atomic>
#include <cstddef>
#include <optional>
#include <stdexcept>

namespace agent {

/// What a page is told when the budget is spent.
class BudgetExceeded : public std::runtime_error {
public:
    BudgetExceeded();
};

class MemoryBudget {
public:
    /// Bytes held against a budget until it is destroyed. Empty when default-made or moved from.
    class Share {
    public:
        Share() = default;
        Share(Share&& other) noexcept;
        Share& operator=(Share&& other) noexcept;
        ~Share();

        [[nodiscard]] std::size_t size() const { return bytes_; }

    private:
        friend class MemoryBudget;
        Share(MemoryBudget& budget, std::size_t bytes) : budget_(&budget), bytes_(bytes) {}

        MemoryBudget* budget_ = nullptr;
        std::size_t bytes_ = 0;
    };

    explicit MemoryBudget(std::size_t limit) : limit_(limit) {}

    /// Nothing when the bytes do not fit.
    std::optional<Share> tryReserve(std::size_t bytes);
    /// Throws BudgetExceeded when the bytes do not fit.
    Share reserve(std::size_t bytes);
    /// Also beyond the limit: for bytes that are in memory already.
    Share reserveAnyway(std::size_t bytes);

    [[nodiscard]] std::size_t used() const { return used_; }
    [[nodiscard]] std::size_t limit() const { return limit_; }

private:
    const std::size_t limit_;
    std::atomic<std::size_t> used_{0};
};

/// The agent's one budget: the setting "memoryBudget" of the section "agent", in MiB.
MemoryBudget& memoryBudget();

/// About what a parsed value keeps in memory.
std::size_t approximateSize(const Json::Value& value);

}  // namespace agent
