// The component's own calls: the products handed over, the error text, and the end of a thread's
// session. The others are made by the sources of their jobs.
#include "components/toolkit/toolkit.h"

#include <string>
#include <utility>

#include "platform/bytes.h"
#include "platform/component_server.h"

namespace components::toolkit {

// Handed over rather than kept: a large product would otherwise stay with the thread's session
// until its next call. A small one, which may be a key, is copied, so that its bytes are wiped.
HResult Toolkit::getOutData(std::string* product) {
    return guardedCall([&] {
        constexpr std::size_t kCopied = 4096;
        Session& session = own();
        if (session.product.size() <= kCopied) {
            *product = session.product;
        } else {
            *product = std::move(session.product);
        }
        session.forgetProduct();
    });
}

HResult Toolkit::getOutDataNum(int32_t* product) {
    return guardedCall([&] { *product = own().number; });
}

HResult Toolkit::GetErrorMessage(std::string* text) {
    return guardedCall([&] { *text = own().errorMessage; });
}

HResult Toolkit::ClearMemory(Status* status) {
    return clear(status);
}

HResult Toolkit::ClearMemory2(int32_t /*reserved*/, Status* status) {
    return clear(status);
}

HResult Toolkit::clear(Status* status) {
    *status = 0;
    // The session ends outside the lock, because logging out of a token takes time.
    return guardedCall([&] {
        Sessions::node_type ended;
        const std::scoped_lock lock(mutex_);
        ended = sessions_.extract(std::this_thread::get_id());
    });
}

}  // namespace components::toolkit

extern "C" [[gnu::visibility("default")]] platform::HResult DllGetClassObject(
    const char* classId, const char* interfaceId, void** object) {
    return platform::getClassObject<components::toolkit::Toolkit>(platform::class_id::kToolkit,
                                                                  classId, interfaceId, object);
}
