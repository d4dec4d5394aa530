// The folder in which the certificate manager's code, as the components use it, keeps its
// configuration file, its logs and its caches, and the set-up that holds it.
#pragma once

#include <string>

#include "keystead/support/setup.h"
#include "platform/component_server.h"

namespace components {

/// A path text that ends with "\". The first call also sets the manager's code up.
const std::string& programFolder();

/// The components' own set-up of the manager's code, apart from the manager's.
keystead::LibrarySetup& componentSetup();

/// The components' guard: runs the body of an interface method with the components' set-up in
/// force, and turns what it throws into the method's status as platform::guardedCall does.
template <typename Body>
platform::HResult guardedCall(Body&& body) noexcept {
    const keystead::ForLibrary library(componentSetup());
    try {
        body();
        return platform::kOk;
    } catch (...) {
        return platform::caughtStatus();
    }
}

}  // namespace components
