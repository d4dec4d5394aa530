#include "components/toolkit/pki_calls.h"

#include <mutex>

#include "components/toolkit/toolkit_log.h"
#include "pkitoolkit/src/log/log_wrapper.h"
#include "pkitoolkit/src/toolkit_main.h"

namespace components::toolkit {

Bytes bytesOf(const ByteArray& array) {
    return platform::toBytes(array.view());
}

std::string textOf(const ByteArray& array) {
    return std::string(array.text());
}

void loadCaList() {
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        try {
            PKIToolKitMain::CAChainInitialize(nullptr, nullptr);
            // The page names the policies that it accepts, and the session checks them.
            PKIToolKitMain::setAllowAnyPolcies(true);
        } catch (const std::exception&) {
            // Every validation then reports its certificate as untrusted.
        }
    });
}

void quietToolkitLog() {
    LogWrapper::instance()->disableAll();
}

}  // namespace components::toolkit
