// The first two bytes choose the PDU and the flags; the rest is decoded. Whatever decodes must
// survive copying, and its encoding must be one that decodes and encodes to itself.
#include <cstdlib>

#include "pkitoolkit/src/asn1/runtime/object_identifier.h"
#include "tests/pkitoolkit/asn1/coding.h"

namespace {

void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void checkDecodedValue(test::Control& control, const UniversalPDU& pdu) {
    UniversalPDU other;
    require(other.copy(control, pdu) == 0);
    require(control.table().compare(pdu.get_untyped_data(), other.get_untyped_data(),
                                    pdu.get_index()) == 1);
    other.free_data(control);

    const platform::Bytes der = test::encodingOf(pdu, control.getDecodingFlags());
    EncodedBuffer input(der);
    require(other.decode(control, input) == 0);
    require(test::encodingOf(other, control.getDecodingFlags()) == der);
    other.free_data(control);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const auto number = static_cast<uint16_t>((data[0] & 1) << 8 | data[1]);
    test::Control control(asn1::Flags{data[0] & 0xFEU} << 8);
    EncodedBuffer input(size - 2, data + 2);
    UniversalPDU pdu(number);
    if (number != 0 && pdu.decode(control, input) == 0) {  // 0 would only try all the others.
        checkDecodedValue(control, pdu);
        pdu.free_data(control);
    }

    const OssEncOID identifier(size - 2, data + 2);
    const std::string dotted = identifier.getDotValNotation();
    require(dotted.empty() || OssEncOID(dotted) == identifier);
    return 0;
}
