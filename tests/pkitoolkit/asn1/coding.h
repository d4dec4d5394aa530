// Encoding and decoding for the tests. No error handler is installed, so failures are codes.
#pragma once

#include <stdexcept>

#include "pkitoolkit/src/asn1/runtime/pdu.h"
#include "platform/bytes.h"

namespace test {

constexpr asn1::Flags kUsualFlags = asn1::kRelaxed | asn1::kAutomatic;

// Sets the same flags for both directions, so a value encoded under one set of flags is decoded
// under the same set.
struct Control : QMPKI::PKIX1Explicit88_Control {
    explicit Control(asn1::Flags flags = kUsualFlags) {
        setEncodingFlags(flags);
        setDecodingFlags(flags);
    }

    // The error text is read from this control, so call require on the control that ran the
    // operation.
    void require(int code) const {
        if (code != 0) {
            throw std::runtime_error(getErrorMsg());
        }
    }
};

inline platform::Bytes encodingOf(const PDU& pdu, asn1::Flags flags = kUsualFlags) {
    Control control(flags);
    EncodedBuffer output;
    control.require(pdu.encode(control, output));
    return platform::toBytes(output.bytes());
}

template <typename Pdu>
platform::Bytes encode(const typename Pdu::Value& value, asn1::Flags flags = kUsualFlags) {
    Pdu pdu;
    pdu.set_data(value);
    return encodingOf(pdu, flags);
}

// Returns the code where encode would throw, so a test can compare it with an expected failure.
// The output is dropped.
template <typename Pdu>
int encodingCode(const typename Pdu::Value& value, asn1::Flags flags = kUsualFlags) {
    Control control(flags);
    EncodedBuffer output;
    Pdu pdu;
    pdu.set_data(value);
    return pdu.encode(control, output);
}

// Both pieces are copied out whatever the result was, so check code before relying on them.
struct Cut {
    platform::Bytes head;
    platform::Bytes tail;
    int code = 0;
};

template <typename Pdu>
Cut encodeAround(const typename Pdu::Value& value, const void* hole, uint64_t size,
                 asn1::Flags flags = kUsualFlags) {
    Control control(flags);
    EncodedBuffer head;
    EncodedBuffer tail;
    Pdu pdu;
    pdu.set_data(value);
    const int code = pdu.encodeAround(control, hole, size, head, tail);
    return {platform::toBytes(head.bytes()), platform::toBytes(tail.bytes()), code};
}

template <typename Pdu>
typename Pdu::Value decode(platform::ByteView bytes, asn1::Flags flags = kUsualFlags) {
    Control control(flags);
    EncodedBuffer input(bytes);
    Pdu pdu;
    // Throws before take is reached, so a failed decode never hands out a partly filled value.
    control.require(pdu.decode(control, input));
    return pdu.take();
}

// Picks the type by number at run time, where decode needs it at compile time. The code is saved
// first because free_data runs after failures too, and its own result is ignored.
inline int decodingCode(uint16_t number, platform::ByteView bytes,
                        asn1::Flags flags = kUsualFlags) {
    Control control(flags);
    EncodedBuffer input(bytes);
    UniversalPDU pdu(number);
    const int code = pdu.decode(control, input);
    pdu.free_data(control);
    return code;
}

}  // namespace test
