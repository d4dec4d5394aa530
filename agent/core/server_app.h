// The agent as a program: one instance for each user, serving pages until it is closed or idle.
#pragma once

#include <chrono>
#include <span>

#include "agent/core/module_catalog.h"

namespace agent {

class CJXQMServerApp {
public:
    explicit CJXQMServerApp(jxmodule::ModuleCatalog modules,
                            std::chrono::milliseconds idleCheckPeriod = std::chrono::minutes(1))
        : modules_(std::move(modules)), idleCheckPeriod_(idleCheckPeriod) {}

    /// Prints the address on standard output once it listens. Returns the exit status: 1, with the
    /// reason on standard error, when the agent cannot serve. Giving way to another instance is no
    /// failure.
    int run(std::span<const char* const> arguments);

private:
    int serve();

    jxmodule::ModuleCatalog modules_;
    std::chrono::milliseconds idleCheckPeriod_;
};

}  // namespace agent
