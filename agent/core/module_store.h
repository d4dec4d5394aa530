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

#include "agent/core/module_catalog.h"
#include "platform/clock.h"

namespace jxmodule {

class ModuleInfo {
public:
    explicit ModuleInfo(std::unique_ptr<Module> instance);
    ~ModuleInfo();

    handler::Response exec(handler::Request request) { return module_->exec(std::move(request)); }
    [[nodiscard]] Module& instance() const { return *module_; }

    void touch();
    [[nodiscard]] auto lastAccess() const { return lastAccess_; }
    [[nodiscard]] bool isExpired() const;

private:
    std::unique_ptr<Module> module_;
    platform::Clock::Instant lastAccess_;
};

class ModuleStore {
public:
    static constexpr std::size_t kMaxInstances = 256;

    explicit ModuleStore(ModuleCatalog catalog) : catalog_(std::move(catalog)) {}

    /// Finds or creates the page's instance; empty when no module has that name. In a full store
    /// the longest idle instance gives way; std::length_error says that every one is busy.
    std::shared_ptr<ModuleInfo> findModuleInfo(const std::string& name,
                                               const std::string& clientId);

    /// Drops the expired instances.
    void clearOldModule();

    /// Drops every instance. False when a command is still running after `patience`; destroying
    /// the store would then wait for it.
    bool clear(std::chrono::milliseconds patience);

private:
    using Entries = std::map<std::string, std::shared_ptr<ModuleInfo>>;

    Entries::iterator retire(Entries::iterator entry);
    void destroyFinished();
    void makeRoom();

    const ModuleCatalog catalog_;
    std::mutex mutex_;
    Entries entries_;
    std::vector<std::shared_ptr<ModuleInfo>> retired_;  // Dropped, but still running a command.
    std::optional<platform::Clock::Instant> firstSweep_;
};

}  // namespace jxmodule
