/*
 * Runs a fixed table of known-answer tests and records the outcome in moduleState. A failure does
 * not stop the run, so the count covers the whole table; only then are the status and testsDone
 * set.
 */
#include "cryptomodule/self_test/power_up.h"

#include <cstdio>

#include "cryptomodule/exports/state.h"
#include "cryptomodule/self_test/public_key_answers.h"
#include "cryptomodule/self_test/symmetric_answers.h"

namespace cryptomodule {
namespace {

using KnownAnswerTest = bool (*)();

constexpr KnownAnswerTest kTests[] = {
    has160KnownAnswer, sha1KnownAnswer,  sha256KnownAnswer,  sha384KnownAnswer,
    sha512KnownAnswer, hmacKnownAnswer,  seedKnownAnswer,    ariaKnownAnswer,
    rsaKnownAnswer,    ecdsaKnownAnswer, fips186KnownAnswer, kcdsaKnownAnswer,
};

constexpr char kFailureCaption[] = "TalveCrypt.dll 전원인가 자가시험 오류";
constexpr char kFailureText[] = "전원인가 자가시험(KAT TEST)을 실패하였습니다.";

// An exception counts as a failure, and stopping it here lets the noexcept caller go on to the
// next test.
bool passes(KnownAnswerTest test) noexcept {
    try {
        return test();
    } catch (...) {
        return false;
    }
}

}  // namespace

bool runPowerUpSelfTests() noexcept {
    // The gate is open while the tests run, since they go through the exports.
    moduleState.testsDone = false;
    moduleState.selfTestStatus = SELFTEST_NONE;
    moduleState.approvedMode = true;
    for (const KnownAnswerTest test : kTests) {
        if (!passes(test)) {
            ++moduleState.failureCount;
        }
    }

    // The count is not reset in this function, so failures counted earlier also keep this run from
    // passing.
    const bool passed = moduleState.failureCount == 0;
    moduleState.selfTestStatus = passed ? SELFTEST_PASSED : SELFTEST_ERROR;
    moduleState.testsDone = true;
    if (passed) {
        // Turned on only after a pass, so a first run of the tests does not switch it on for
        // itself.
        moduleState.keyBlinding = true;
    } else {
        std::fprintf(stderr, "%s: %s\n", kFailureCaption, kFailureText);
    }
    return passed;
}

}  // namespace cryptomodule
