#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_home.h"

namespace test {

/// A SoftHSM2 token of its own, initialised and empty, for this process and its children. SoftHSM2
/// shows an uninitialised slot after the initialised ones. Create it before loading a driver.
class SoftToken {
public:
    static constexpr const char* kPin = "12345678";
    static constexpr const char* kSoPin = "87654321";
    static constexpr const char* kLabel = "practice";

    SoftToken();

    /// The forwarding module, which obeys `setRules`.
    static std::string driver();
    /// The same without C_SetPIN and C_SetAttributeValue among its exports.
    static std::string incompleteDriver();
    /// SoftHSM2 itself.
    static std::string plainDriver();

    /// Initialises one more token with the same PINs.
    void addToken(const std::string& label) const;

    /// Replaces the rules that practice/token/rules.h describes.
    void setRules(const std::string& rules) const;
    /// Lets `writes` changes to the token's objects pass and fails the next: CKR_DEVICE_MEMORY.
    void failWriteAfter(int writes) const;
    /// True while a "fail" rule has not struck.
    bool hasPendingFailure() const;

    /// The output of pkcs11-tool, logged in to the first token.
    std::string tool(const std::string& arguments) const;
    /// The labels of its objects as pkcs11-tool sees them, sorted.
    std::vector<std::string> labels() const;

private:
    TempFolder folder_;
    ScopedVariable configuration_;
    ScopedVariable rules_;
};

}  // namespace test
