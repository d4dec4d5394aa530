#include "pkitoolkit/src/asn1/runtime/pdu.h"

#include <string>

#include "pkitoolkit/src/asn1/runtime/codec.h"

namespace {

using asn1::Failure;

template <typename Operation>
int runCodec(OssControl& control, Operation operation) {
    const int rules = control.getEncodingRules();
    if (rules != asn1::kDer && rules != asn1::kBer) {
        return control.fail(asn1::kUnusableControl, "Unsupported encoding rules");
    }
    try {
        return operation();
    } catch (const Failure& failure) {
        return control.fail(failure.code, failure.message);
    }
}

const asn1::Type& typeOf(uint16_t pdu) {
    const asn1::Type* type = asn1::findPdu(pdu);
    if (type == nullptr) {
        throw Failure{asn1::kUnknownPdu, "Unknown PDU number " + std::to_string(pdu)};
    }
    return *type;
}

asn1::Box decodeAs(uint16_t pdu, platform::ByteView input, asn1::Flags flags) {
    const asn1::Type& type = typeOf(pdu);
    asn1::Box value(pdu, type.ops->create(), *type.ops);
    asn1::decode(type, input, flags, value.get());
    return value;
}

asn1::Box decodeAsFirstFit(platform::ByteView input, asn1::Flags flags) {
    for (uint16_t pdu = 1; pdu <= asn1::kLastPdu; ++pdu) {
        try {
            return decodeAs(pdu, input, flags);
        } catch (const Failure&) {
            continue;
        }
    }
    throw Failure{asn1::kUnexpectedTag, "The input is a value of no known type"};
}

void trace(const OssControl& control, asn1::Flags flags, const char* action, uint16_t pdu,
           size_t size) {
    if ((flags & asn1::kDebugPdu) != 0) {
        control.userPrint(std::string(action) + typeOf(pdu).name + ", " + std::to_string(size) +
                          " bytes");
    }
}

}  // namespace

int ASN1Handle::copy(OssControl& control, const ASN1Handle& other) {
    const uint16_t pdu = other.get_index();
    if (!is_universal() && pdu != get_index()) {
        return control.fail(asn1::kWrongPdu, "The value to copy has another type");
    }
    if (other.value_ == nullptr) {
        return control.fail(asn1::kNoValue, "There is no value to copy");
    }
    void* duplicate = nullptr;
    const int code = control.table().copy(other.value_, &duplicate, pdu);
    return code != 0 ? code : do_set_data(duplicate, pdu);
}

int ASN1Handle::free_data(OssControl& control) {
    void* value = std::exchange(value_, nullptr);
    return value != nullptr ? control.table().destroy(value, get_index()) : 0;
}

int PDU::encode(OssControl& control, EncodedData& output) const {
    return runCodec(control, [&] {
        const asn1::Type& type = typeOf(get_index());
        if (get_untyped_data() == nullptr) {
            throw Failure{asn1::kNoValue, "There is no value to encode"};
        }
        auto encoding = asn1::encode(type, get_untyped_data(), control.getEncodingFlags());
        trace(control, control.getEncodingFlags(), "Encoded ", get_index(), encoding.size());
        output.write(std::move(encoding));
        return 0;
    });
}

int PDU::encodeAround(OssControl& control, const void* hole, uint64_t holeSize, EncodedData& head,
                      EncodedData& tail) const {
    return runCodec(control, [&] {
        const asn1::Type& type = typeOf(get_index());
        if (get_untyped_data() == nullptr) {
            throw Failure{asn1::kNoValue, "There is no value to encode"};
        }
        auto cut = asn1::encodeAround(type, get_untyped_data(), {hole, holeSize},
                                      control.getEncodingFlags());
        trace(control, control.getEncodingFlags(), "Encoded ", get_index(),
              cut.head.size() + holeSize + cut.tail.size());
        head.write(std::move(cut.head));
        tail.write(std::move(cut.tail));
        return 0;
    });
}

int PDU::decode(OssControl& control, EncodedData& input) {
    hold(nullptr);
    return runCodec(control, [&] {
        const platform::ByteView bytes = input.read();
        const asn1::Flags flags = control.getDecodingFlags();
        asn1::Box value =
            get_index() == 0 ? decodeAsFirstFit(bytes, flags) : decodeAs(get_index(), bytes, flags);
        const auto pdu = static_cast<uint16_t>(value.number());
        trace(control, flags, "Decoded ", pdu, bytes.size());
        return do_set_data(value.release(), pdu);
    });
}

int ConcretePDU::do_set_data(void* value, uint16_t pdu) {
    if (pdu != get_index()) {
        return oss_call_error(asn1::kWrongPdu);
    }
    hold(value);
    return 0;
}

int UniversalPDU::do_set_data(void* value, uint16_t pdu) {
    hold(value);
    pdu_ = pdu;
    return 0;
}
