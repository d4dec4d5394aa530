#include "agent/core/module_store.h"

#include <algorithm>
#include <stdexcept>

#include "common/hash.h"
#include "common/strings.h"
#include "platform/code_page.h"

namespace jxmodule {
namespace {

constexpr std::chrono::seconds MODULE_EXPIRE_SECONDS{1500};
constexpr std::chrono::seconds CLEAR_INTERVAL_SECONDS{60};
constexpr std::chrono::milliseconds kClearPollPeriod{10};

}  // namespace

ModuleInfo::ModuleInfo(std::unique_ptr<Module> instance, std::string site,
                       agent::MemoryBudget::Share share)
    : module_(std::move(instance)),
      lastAccess_(platform::clock().monotonic()),
      site_(std::move(site)),
      share_(std::move(share)) {}

ModuleInfo::~ModuleInfo() {
    module_->clearProcessThread();
}

void ModuleInfo::touch() {
    lastAccess_ = platform::clock().monotonic();
}

bool ModuleInfo::isExpired() const {
    const auto idle =
        std::chrono::floor<std::chrono::seconds>(platform::clock().monotonic() - lastAccess_);
    return idle > MODULE_EXPIRE_SECONDS;
}

std::shared_ptr<ModuleInfo> ModuleStore::findModuleInfo(const std::string& name,
                                                        const std::string& clientId,
                                                        const std::string& site) {
    const std::scoped_lock lock(mutex_);
    const std::string key = Util::Hash::MakeModuleKey(name, clientId);
    if (const auto found = entries_.find(key); found != entries_.end()) {
        return found->second;
    }
    const auto type = std::ranges::find_if(catalog_, [&](const ModuleClass& candidate) {
        return Util::String::EqualsNoCase(candidate.name, name);
    });
    if (type == catalog_.end()) {
        return nullptr;
    }
    makeRoom(site);
    auto share = agent::memoryBudget().reserve(kInstanceSize + key.size() + site.size());
    auto info = std::make_shared<ModuleInfo>(type->create(), site, std::move(share));
    return entries_.emplace(key, std::move(info)).first->second;
}

void ModuleStore::clearOldModule() {
    const std::scoped_lock lock(mutex_);
    if (!firstSweep_) {
        firstSweep_ = platform::clock().monotonic();
    }
    if (platform::clock().monotonic() - *firstSweep_ < CLEAR_INTERVAL_SECONDS) {
        return;
    }
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        entry = entry->second->isExpired() ? retire(entry) : std::next(entry);
    }
    destroyFinished();
}

bool ModuleStore::clear(std::chrono::milliseconds patience) {
    const std::scoped_lock lock(mutex_);
    while (!entries_.empty()) {
        retire(entries_.begin());
    }
    const auto deadline = std::chrono::steady_clock::now() + patience;
    destroyFinished();
    while (!retired_.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kClearPollPeriod);
        destroyFinished();
    }
    return retired_.empty();
}

ModuleStore::Entries::iterator ModuleStore::retire(Entries::iterator entry) {
    entry->second->instance().stop();
    retired_.push_back(entry->second);
    return entries_.erase(entry);
}

void ModuleStore::destroyFinished() {
    std::erase_if(retired_, [](const auto& info) { return !info->instance().isBusy(); });
}

void ModuleStore::makeRoom(const std::string& site) {
    destroyFinished();
    std::map<std::string, std::size_t> idle;
    std::size_t ofSite = 0;
    std::size_t idleCount = 0;
    for (const auto& [key, info] : entries_) {
        ofSite += info->site() == site ? 1 : 0;
        if (!info->instance().isBusy()) {
            ++idle[info->site()];
            ++idleCount;
        }
    }
    if (ofSite >= kSiteShare) {
        evictLongestIdle(site);
        return;
    }
    for (; idleCount >= kMaxInstances; --idleCount) {
        auto& [biggest, count] =
            *std::ranges::max_element(idle, {}, [](const auto& held) { return held.second; });
        evictLongestIdle(biggest);
        --count;
    }
}

// Never a busy one: its page is waiting for it.
void ModuleStore::evictLongestIdle(const std::string& site) {
    auto longestIdle = entries_.end();
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        const ModuleInfo& info = *entry->second;
        if (info.site() == site && !info.instance().isBusy() &&
            (longestIdle == entries_.end() ||
             info.lastAccess() < longestIdle->second->lastAccess())) {
            longestIdle = entry;
        }
    }
    if (longestIdle == entries_.end()) {
        throw std::length_error("사용 중인 모듈이 너무 많음"_ko);
    }
    entries_.erase(longestIdle);
}

}  // namespace jxmodule
