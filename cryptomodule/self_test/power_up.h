// The known-answer tests that run when the library is loaded and in TALVE_Initialize.
#pragma once

namespace cryptomodule {

// Turns the approved mode on, runs every test, and records the outcome in the module's state.
// Returns whether the status is now "passed"; if not, it has said so on standard error.
bool runPowerUpSelfTests() noexcept;

}  // namespace cryptomodule
