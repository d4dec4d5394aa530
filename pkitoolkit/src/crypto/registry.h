// The prototypes behind one of the toolkit's factories, kept under the toolkit's lock. `Base` has
// `getAlgorithm`, by whose text a prototype is found, and `clone`.
#pragma once

#include <array>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "pkitoolkit/src/toolkit_main.h"
#include "pkitoolkit/src/util/exceptions.h"

namespace pkitoolkit {

template <class Base, class... Members>
class Registry {
public:
    constexpr explicit Registry(const Logger& log) : log_(log) {}

    // A failure leaves the registry absent, which every later look-up reports.
    void build(Site site = Site::current()) {
        const ToolkitLock lock(log_, site);
        try {
            if (prototypes_ == nullptr) {
                prototypes_ = new Prototypes{std::make_unique<Members>()...};
            }
        } catch (const std::exception&) {
            log_.fatal("unknown exception occured but not throw", site);
        }
    }

    void release(Site site = Site::current()) {
        const ToolkitLock lock(log_, site);
        delete std::exchange(prototypes_, nullptr);
    }

    // Throws a plain `PKIException` 2007 with `message` while the registry is absent.
    void requireBuilt(const std::string& message, Site site = Site::current()) const {
        const ToolkitLock lock(log_, site);
        if (prototypes_ == nullptr) {
            log_.fail<QMPKI::PKIException>({kNotInitialized, site}, message);
        }
    }

    // Null for an unknown name.
    std::unique_ptr<Base> create(std::string_view name, Site site = Site::current()) const {
        const ToolkitLock lock(log_, site);
        if (prototypes_ != nullptr) {
            for (const auto& prototype : *prototypes_) {
                if (name == prototype->getAlgorithm()) {
                    return std::unique_ptr<Base>(prototype->clone());
                }
            }
        }
        return nullptr;
    }

    // Throws `Exception` with `code` and `notFound`, whose one "%s" is the name, for an unknown
    // name.
    template <class Exception>
    std::unique_ptr<Base> require(std::string_view name, int code, const std::string& notFound,
                                  Site site = Site::current()) const {
        auto made = create(name, site);
        if (!made) {
            log_.fail<Exception>({code, site}, notFound, name);
        }
        return made;
    }

private:
    using Prototypes = std::array<std::unique_ptr<Base>, sizeof...(Members)>;

    const Logger& log_;
    // A plain pointer, so that the registry has no destructor that could run before the toolkit's
    // own shutdown calls `release`.
    Prototypes* prototypes_ = nullptr;
};

}  // namespace pkitoolkit
