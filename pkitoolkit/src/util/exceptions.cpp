#include "pkitoolkit/src/util/exceptions.h"

namespace QMPKI {

const char* PKIException::what() const noexcept {
    return message_.data();
}

void PKIException::setMessage(const std::string& message) {
    message.copy(message_.data(), message_.size() - 1);
}

}  // namespace QMPKI
