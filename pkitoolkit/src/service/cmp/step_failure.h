// How a failure inside one step of a message or a flow leaves it.
#pragma once

#include <exception>
#include <string>

#include "pkitoolkit/src/pkcs/common.h"

namespace pkitoolkit {

// A toolkit failure inside leaves as `CMPException` with `code` and `text`, a line feed and its
// own text; another failure with `text` alone. With `passCmp` a `CMPException` passes unchanged.
template <class Body>
decltype(auto) asCmpStep(const Logger& log, int code, const std::string& text, Body&& body,
                         bool passCmp, Site site) {
    try {
        return body();
    } catch (const QMPKI::CMPException& failure) {
        if (passCmp) {
            throw;
        }
        log.fail<QMPKI::CMPException>({code, site}, "%s\n%s", text.c_str(), failure.what());
    } catch (const QMPKI::PKIException& failure) {
        log.fail<QMPKI::CMPException>({code, site}, "%s\n%s", text.c_str(), failure.what());
    } catch (const std::exception&) {
        log.fail<QMPKI::CMPException>({code, site}, "%s", text.c_str());
    }
}

}  // namespace pkitoolkit
