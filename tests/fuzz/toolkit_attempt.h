// How the PKI toolkit's targets run one step: a refusal is the toolkit's exception with a code.
#pragma once

#include "pkitoolkit/src/util/exceptions.h"

namespace fuzz {

/// False when the step refused. The ASN.1 runtime's own exception has no code, and must never
/// reach a caller.
template <class Step>
bool attempt(Step step) {
    try {
        step();
        return true;
    } catch (const QMPKI::PKIException& failure) {
        if (failure.getErrorCode() == 0) {
            throw;
        }
        return false;
    }
}

/// Whether a check holds, where a refusal counts as no.
template <class Check>
bool accepts(Check check) {
    bool accepted = false;
    attempt([&] { accepted = check(); });
    return accepted;
}

}  // namespace fuzz
