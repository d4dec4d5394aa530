// What the formats' sources share over the PKI toolkit: its bytes, its CA list, and its exceptions
// turned into the toolkit's failures. For those sources alone: it holds the PKI toolkit's names.
#pragma once

#include <string>

#include "components/shared/failure.h"
#include "components/toolkit/status.h"
#include "pkitoolkit/src/util/byte_array.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "platform/bytes.h"

namespace components::toolkit {

using platform::Bytes;
using platform::ByteView;

using QMPKI::PKIException;

Bytes bytesOf(const ByteArray& array);
std::string textOf(const ByteArray& array);

/// The installed list of CAs, read once; without it no certificate is valid and no path is found.
void loadCaList();

/// Runs a step of the PKI toolkit, and turns its exception into the toolkit's failure.
template <typename Work>
auto translated(Status status, const Work& work) {
    try {
        return work();
    } catch (const Failure&) {
        throw;
    } catch (const PKIException& error) {
        fail(status, error.what());
    }
}

// The toolkit's shared failures in the place of its own.
template <typename Work>
auto translated(SharedStatus status, const Work& work) {
    try {
        return work();
    } catch (const PKIException& error) {
        throw Failure(status, error.what());
    }
}

}  // namespace components::toolkit
