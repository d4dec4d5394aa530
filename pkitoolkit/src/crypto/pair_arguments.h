// The argument checks that `CertKeyPair` and `KeyStore` share. Neither class writes to the log.
#pragma once

#include <QString>

#include "pkitoolkit/src/util/exceptions.h"
#include "platform/code_page.h"

namespace pkitoolkit {

// Throws a plain `PKIException` 1008 unless every one is true, or a pointer that is not null.
template <class... Conditions>
void requireArguments(const Conditions&... given) {
    if (!(static_cast<bool>(given) && ...)) {
        throw QMPKI::PKIException(kNullArgument, "입력된 매개변수가 없습니다."_ko);
    }
}

// A toolkit exception leaves as a plain `PKIException` with the same code and message.
template <class Body>
decltype(auto) failingPlainly(Body body) {
    try {
        return body();
    } catch (const QMPKI::PKIException& failure) {
        throw QMPKI::PKIException(failure.getErrorCode(), "%s", failure.what());
    }
}

}  // namespace pkitoolkit
