/*
 * Selects the set-up for the calling thread: that of the innermost ForLibrary, else one static
 * object that all threads share.
 */
#include "keystead/support/setup.h"

#include <utility>

namespace keystead {
namespace {

thread_local LibrarySetup* inForce = nullptr;

}  // namespace

const std::string_view kOwnPoliciesKey = R"(Software\ZEVRA\Keystead)";
const std::string_view kOwnPoliciesName = "certPolicy";
const std::string_view kOwnPoliciesSiteName = "certPolicySite";

LibrarySetup::~LibrarySetup() = default;

LibrarySetup& librarySetup() {
    static LibrarySetup managers;
    return inForce != nullptr ? *inForce : managers;
}

// Only the address is kept, so the set-up has to outlive this object.
ForLibrary::ForLibrary(LibrarySetup& setup) : outer_(std::exchange(inForce, &setup)) {}

// Nested scopes must end innermost first.
ForLibrary::~ForLibrary() {
    inForce = outer_;
}

}  // namespace keystead
