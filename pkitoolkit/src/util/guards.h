// The ways in which an operation of the toolkit passes on what its steps throw. Each runs `body`
// and returns its result. An exception that is not the toolkit's is logged and passes unchanged.
#pragma once

#include <exception>
#include <string>

#include "pkitoolkit/src/log/logger.h"
#include "pkitoolkit/src/util/exceptions.h"

namespace pkitoolkit {

// Hands a toolkit exception to `onFailure`, which throws in its place.
template <class Body, class Handler>
decltype(auto) guarded(const Logger& log, Body&& body, Handler&& onFailure,
                       Site site = Site::current()) {
    try {
        return body();
    } catch (const QMPKI::PKIException& failure) {
        onFailure(failure);
        throw;
    } catch (const std::exception&) {
        log.fatal("unknown exception occured", site);
        throw;
    }
}

// A toolkit exception leaves as a plain `PKIException` with the same code and message.
template <class Body>
decltype(auto) withPlainFailure(const Logger& log, Body&& body, Site site = Site::current()) {
    const auto rethrow = [&](const QMPKI::PKIException& failure) {
        log.fail<QMPKI::PKIException>({failure.getErrorCode(), site}, "%s", failure.what());
    };
    return guarded(log, body, rethrow, site);
}

// A toolkit exception leaves as `Exception` with `code`. Its message fills the one "%s" that
// `format` may hold.
template <class Exception, class Body>
decltype(auto) withFailure(const Logger& log, CodeAt code, const std::string& format, Body&& body) {
    const auto rethrow = [&](const QMPKI::PKIException& failure) {
        log.fail<Exception>(code, format, failure.what());
    };
    return guarded(log, body, rethrow, code.site);
}

}  // namespace pkitoolkit
