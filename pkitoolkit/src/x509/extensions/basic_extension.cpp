/*
 * Looks up extensions by identifier and turns the value of a subclass into an extension record. A
 * subclass's `toExtension` hands its value to `fillRecord`, which encodes it with this object's
 * control and stores the bytes in `record_`. Callers get a pointer to that member, so it lasts as
 * long as the object and shows later changes.
 */
#include "pkitoolkit/src/x509/extensions/basic_extension.h"

#include <algorithm>
#include <array>

#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/util.h"
#include "pkitoolkit/src/x509/held_text.h"

using namespace pkitoolkit;

const QMPKI::Extension* pkitoolkit::findExtension(const QMPKI::Extensions* extensions,
                                                  const OssEncOID& id) {
    if (extensions == nullptr) {
        return nullptr;
    }
    const auto found = std::ranges::find_if(
        *extensions, [&](const QMPKI::Extension& each) { return each.get_extnID() == id; });
    // Points into the caller's list and is valid only as long as that element.
    return found != extensions->end() ? &*found : nullptr;
}

BasicExtension::BasicExtension() : BasicExtension("BasicExtension", false) {}

BasicExtension::BasicExtension(const char* className, bool critical)
    : LogUtil(className), className_(className) {
    Util::set_oss_control_flags(&control_, 1);
    setCritical(critical);
}

const char* BasicExtension::getExtensionOID() {
    return hold(oidText_, record_.get_extnID().getDotValNotation());
}

void BasicExtension::getExtensionValue(ByteArray* out) const {
    if (out != nullptr) {
        out->assign(record_.get_extnValue().bytes());
    }
}

QMPKI::Extension* BasicExtension::fillRecord(const char* id, const PDU& pdu) {
    EncodedBuffer der;
    try {
        // A returned code is rethrown as an exception so that it can reach the handler that builds
        // the report.
        if (const int runtimeCode = pdu.encode(control_, der)) {
            QMPKI::throw_error(runtimeCode);
        }
    } catch (const QMPKI::OSSASN1Exception& failure) {
        std::array<char, 512> report{};
        QMPKI::report_error(&control_, failure, report.data(), static_cast<int>(report.size()));
        logger().fail<QMPKI::ASN1EncodingException>(kEncodingFailed, "%s::toExtension %s",
                                                    className_, report.data());
    }
    // Reached only after a successful encoding, so a failure leaves the earlier identifier and
    // value in place. The critical flag is not touched here; it comes from `setCritical`.
    record_.set_extnID(id);
    record_.set_extnValue(der.bytes());
    return &record_;
}
