// The one road on which the toolkit encodes and decodes ASN.1 values:
//
//     const ByteArray der = encodeDer<QMPKI::Name_PDU>(kLog, name);
//     const QMPKI::Name name = decodeDer<QMPKI::Name_PDU>(kLog, der);
//
// A failure is logged and thrown as `ASN1EncodingException` 2002 or `ASN1DecodingException` 2001
// with the runtime's report. `withFailure` (guards.h) gives it another class, code or text.
#pragma once

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/logger.h"
#include "pkitoolkit/src/util/byte_array.h"
#include "pkitoolkit/src/util/exceptions.h"

class OssControl;
class PDU;
class QString;

namespace QMPKI {

// The ASN.1 runtime's error handler: throws `OSSASN1Exception`.
[[noreturn]] PKI_API void throw_error(int runtimeCode);

// Writes the failure's number and the control's text into `buffer`, and returns the number. For the
// number 0 nothing is written.
PKI_API int report_error(const OssControl* control, const OSSASN1Exception& failure, char* buffer,
                         int size);
// Empty for the number 0, and without a control.
PKI_API QString report_error(const OssControl* control, const OSSASN1Exception& failure);

}  // namespace QMPKI

namespace pkitoolkit {

enum class Coding {
    // Reads BER too, checks constraints, and decodes open values whose type is known.
    Standard,
    // As Standard, but open values stay encoded.
    OpenValuesEncoded,
    // As Standard, but without the check of sizes and ranges.
    Lenient,
    // DER only, no check of sizes and ranges, and open values stay encoded.
    Unconstrained,
    // As Standard, for the fields of a SEQUENCE without its tag and length.
    Fields,
};

PKI_API ByteArray encodePdu(const Logger& log, const PDU& pdu, Coding coding, Site site);

// The DER before and after the bytes of a content that is written as it is read.
struct Surrounding {
    ByteArray head;
    ByteArray tail;
};
// The encoding of a value whose empty OCTET STRING or ANY at `hole` stands for `holeSize` bytes
// (for an ANY, a whole encoding of that size). Without a hole, all is in `head`.
PKI_API Surrounding encodePduAround(const Logger& log, const PDU& pdu, const void* hole,
                                    uint64_t holeSize, Coding coding, Site site);
PKI_API void decodePdu(const Logger& log, PDU& pdu, platform::ByteView der, Coding coding,
                       Site site);

template <class Pdu>
ByteArray encodeDer(const Logger& log, const typename Pdu::Value& value,
                    Coding coding = Coding::Standard, Site site = Site::current()) {
    Pdu pdu;
    pdu.set_data(value);
    return encodePdu(log, pdu, coding, site);
}

template <class Pdu>
Surrounding encodeDerAround(const Logger& log, const typename Pdu::Value& value, const void* hole,
                            uint64_t holeSize, Coding coding = Coding::Standard,
                            Site site = Site::current()) {
    Pdu pdu;
    pdu.set_data(value);
    return encodePduAround(log, pdu, hole, holeSize, coding, site);
}

template <class Pdu>
typename Pdu::Value decodeDer(const Logger& log, platform::ByteView der,
                              Coding coding = Coding::Standard, Site site = Site::current()) {
    Pdu pdu;
    decodePdu(log, pdu, der, coding, site);
    return pdu.take();
}

}  // namespace pkitoolkit
