// The command modules that a program offers to pages.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "agent/core/module.h"

namespace jxmodule {

struct ModuleClass {
    std::string_view name;  ///< Compared without regard to case.
    std::unique_ptr<Module> (*create)();
};

using ModuleCatalog = std::vector<ModuleClass>;

template <typename Derived>
ModuleClass moduleClass(std::string_view name) {
    return {name, []() -> std::unique_ptr<Module> { return std::make_unique<Derived>(); }};
}

}  // namespace jxmodule
