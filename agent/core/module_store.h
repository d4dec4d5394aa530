// Keeps one module instance per page and module name, and drops those that pages have left.
// An instance is never destroyed under a running command, and only clear() waits for one.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "agent/core/memory_budget.h"
#include "agent/core/module_catalog.h"
#include "platform/clock.h"

namespace jxmodule {

class ModuleInfo {
public:
    ModuleInfo(std::unique_ptr<Module> instance, std::string site = {},
               agent::MemoryBudget::Share share = {});
    ~ModuleInfo();

    handler::Response exec(handler::Request request) { return module_->exec(std::move(request)); }
    [[nodiscard]] Module& instance() const { return *module_; }

    void touch();
    [[nodiscard]] auto lastAccess() const { return lastAccess_; }
    [[nodiscard]] bool isExpired() const;
    [[nodiscard]] const std::string& site() const { return site_; }

private:
    std::unique_ptr<Module> module_;
    platform::Clock::Instant lastAccess_;
    std::string site_;
    agent::MemoryBudget::Share share_;
};

class ModuleStore {
public:
    /// Idle instances kept. Busy ones do not count, so that they never lock out other pages.
    static constexpr std::size_t kMaxInstances = 256;
    /// Instances of one site (see handler::Request::getSite), busy or idle.
    static constexpr std::size_t kSiteShare = 64;
    /// What an instance counts against the memory budget besides its commands.
    static constexpr std::size_t kInstanceSize = std::size_t{256} << 10;

    explicit ModuleStore(ModuleCatalog catalog) : catalog_(std::move(catalog)) {}

    /// Finds or creates the page's instance; empty when no module has that name. When the site
    /// has its share, its own longest idle instance gives way, and std::length_error says that all
    /// of them are busy. When too many are idle, the longest idle of the site that holds the most
    /// gives way. agent::BudgetExceeded says that a new one does not fit.
    std::shared_ptr<ModuleInfo> findModuleInfo(const std::string& name, const std::string& clientId,
                                               const std::string& site = {});

    /// Drops the expired instances.
    void clearOldModule();

    /// Drops every instance. False when a command is still running after `patience`; destroying
    /// the store would then wait for it.
    bool clear(std::chrono::milliseconds patience);

private:
    using Entries = std::map<std::string, std::shared_ptr<ModuleInfo>>;

    Entries::iterator retire(Entries::iterator entry);
    void destroyFinished();
    void makeRoom(const std::string& site);
    void evictLongestIdle(const std::string& site);

    const ModuleCatalog catalog_;
    std::mutex mutex_;
    Entries entries_;
    std::vector<std::shared_ptr<ModuleInfo>> retired_;  // Dropped, but still running a command.
    std::optional<platform::Clock::Instant> firstSweep_;
};

}  // namespace jxmodule
