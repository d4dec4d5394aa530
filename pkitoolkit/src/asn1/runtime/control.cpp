#include "pkitoolkit/src/asn1/runtime/control.h"

#include <cstdio>

#include "pkitoolkit/src/asn1/runtime/descriptor.h"

void OssControl::userPrint(const std::string& line) const {
    std::fprintf(stderr, "%s\n", line.c_str());
}

int OssControl::fail(int code, std::string message) {
    errorMessage_ = std::move(message);
    return oss_call_error(code);
}

namespace QMPKI {
namespace {

const OssControlTable& theTable() {
    static const PKIX1Explicit88_TableType table;
    return table;
}

}  // namespace

int PKIX1Explicit88_TableType::destroy(void* value, uint16_t pdu) const {
    const asn1::Type* type = asn1::findPdu(pdu);
    if (type == nullptr) {
        return oss_call_error(asn1::kUnknownPdu);
    }
    type->ops->destroy(value);
    return 0;
}

int PKIX1Explicit88_TableType::copy(const void* value, void** duplicate, uint16_t pdu) const {
    const asn1::Type* type = asn1::findPdu(pdu);
    if (type == nullptr) {
        return oss_call_error(asn1::kUnknownPdu);
    }
    *duplicate = type->ops->clone(value);
    return 0;
}

int PKIX1Explicit88_TableType::compare(const void* a, const void* b, uint16_t pdu) const {
    const asn1::Type* type = asn1::findPdu(pdu);
    return type != nullptr && type->ops->equal(a, b) ? 1 : 0;
}

PKIX1Explicit88_Control::PKIX1Explicit88_Control() : OssControl(theTable()) {}

}  // namespace QMPKI
