#include "pkitoolkit/src/util/der.h"

#include <array>
#include <cstdio>

#include "pkitoolkit/src/asn1/runtime/control.h"
#include "pkitoolkit/src/asn1/runtime/encoded.h"
#include "pkitoolkit/src/asn1/runtime/pdu.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/util/util.h"

namespace {

using Report = std::array<char, 1024>;

Report reportOf(const OssControl& control, const QMPKI::OSSASN1Exception& failure) {
    Report report{};
    QMPKI::report_error(&control, failure, report.data(), static_cast<int>(report.size()));
    return report;
}

}  // namespace

namespace QMPKI {

void throw_error(int runtimeCode) {
    throw OSSASN1Exception(runtimeCode);
}

int report_error(const OssControl* control, const OSSASN1Exception& failure, char* buffer,
                 int size) {
    if (failure.get_code() != 0 && buffer != nullptr && size > 0) {
        std::snprintf(buffer, static_cast<size_t>(size), "\nASN1 Error: code=%d Error Text: %s",
                      failure.get_code(), control != nullptr ? control->getErrorMsg() : "");
    }
    return failure.get_code();
}

QString report_error(const OssControl* control, const OSSASN1Exception& failure) {
    return control != nullptr ? pkitoolkit::toQString(reportOf(*control, failure).data())
                              : QString();
}

}  // namespace QMPKI

namespace pkitoolkit {
namespace {

void prepare(OssControl& control, Coding coding) {
    Util::set_oss_control_flags(&control, coding != Coding::OpenValuesEncoded);
    if (coding == Coding::Lenient || coding == Coding::Unconstrained) {
        const auto kept = coding == Coding::Lenient ? control.getDecodingFlags() : 0;
        control.setEncodingFlags(kept | asn1::kNoConstraints);
        control.setDecodingFlags(kept | asn1::kNoConstraints);
    }
    if (coding == Coding::Fields) {
        control.setEncodingFlags(control.getEncodingFlags() | asn1::kFieldsOnly);
        control.setDecodingFlags(control.getDecodingFlags() | asn1::kFieldsOnly);
    }
}

// `operation` returns the runtime's code where no error handler has been installed.
template <class Exception, class Operation>
void underControl(const Logger& log, CodeAt code, Coding coding, Operation operation) {
    QMPKI::PKIX1Explicit88_Control control;
    prepare(control, coding);
    try {
        if (const int runtimeCode = operation(control)) {
            QMPKI::throw_error(runtimeCode);
        }
    } catch (const QMPKI::OSSASN1Exception& failure) {
        log.fail<Exception>(code, "%s", reportOf(control, failure).data());
    }
}

}  // namespace

ByteArray encodePdu(const Logger& log, const PDU& pdu, Coding coding, Site site) {
    EncodedBuffer output;
    underControl<QMPKI::ASN1EncodingException>(
        log, {kEncodingFailed, site}, coding,
        [&](OssControl& control) { return pdu.encode(control, output); });
    return ByteArray(&output);
}

Surrounding encodePduAround(const Logger& log, const PDU& pdu, const void* hole, uint64_t holeSize,
                            Coding coding, Site site) {
    EncodedBuffer head;
    EncodedBuffer tail;
    underControl<QMPKI::ASN1EncodingException>(
        log, {kEncodingFailed, site}, coding,
        [&](OssControl& control) { return pdu.encodeAround(control, hole, holeSize, head, tail); });
    return {ByteArray(&head), ByteArray(&tail)};
}

void decodePdu(const Logger& log, PDU& pdu, platform::ByteView der, Coding coding, Site site) {
    EncodedBuffer input(der);
    underControl<QMPKI::ASN1DecodingException>(
        log, {kDecodingFailed, site}, coding,
        [&](OssControl& control) { return pdu.decode(control, input); });
}

}  // namespace pkitoolkit
