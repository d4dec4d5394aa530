// The folder in which the certificate manager's code, as the components use it, keeps its
// configuration file, its logs and its caches, and the set-up that holds it.
#pragma once

#include <string>
#include <utility>

#include "keystead/support/setup.h"
#include "platform/component_server.h"

namespace components {

/// A path text that ends with "\". The first call also sets the manager's code up.
const std::string& programFolder();

/// The components' own set-up of the manager's code, apart from the manager's.
keystead::LibrarySetup& componentSetup();

/// Runs the body of an interface method, as platform::guardedCall does, with the components'
/// set-up in force.
template <typename Body>
platform::HResult guardedCall(Body&& body) noexcept {
    const keystead::ForLibrary library(componentSetup());
    return platform::guardedCall(std::forward<Body>(body));
}

}  // namespace components
