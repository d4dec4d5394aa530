#include "pkitoolkit/src/asn1/runtime/open.h"

#include "pkitoolkit/src/asn1/runtime/codec.h"

EncodedBuffer OssOpen::get_encoded() const {
    if (!has_encoded()) {
        oss_call_error(asn1::kNoValue);
    }
    return EncodedBuffer(encoded());
}

int OssOpen::get_decoded(ASN1Handle& handle) const {
    return has_decoded() ? handle.do_set_data(decoded_.get(), get_index())
                         : oss_call_error(asn1::kNoValue);
}

int OssOpen::set_decoded(const ASN1Handle& handle, OssControl& control) {
    const asn1::Type* type = asn1::findPdu(handle.get_index());
    if (type == nullptr) {
        return control.fail(asn1::kUnknownPdu, "Unknown PDU number");
    }
    if (handle.get_untyped_data() == nullptr) {
        return control.fail(asn1::kNoValue, "There is no value to store");
    }
    decoded_ = {handle.get_index(), type->ops->clone(handle.get_untyped_data()), *type->ops};
    encoding_.clear();
    return 0;
}

bool OssOpen::operator==(const OssOpen& other) const {
    if (has_encoded() && other.has_encoded()) {
        return encoding_ == other.encoding_;
    }
    constexpr asn1::Type kOpenType{.name = "open value", .kind = asn1::Kind::Open};
    try {
        return asn1::encode(kOpenType, this, asn1::kNoConstraints) ==
               asn1::encode(kOpenType, &other, asn1::kNoConstraints);
    } catch (const asn1::Failure&) {
        // Values that are still being built have no encoding yet.
        return encoding_ == other.encoding_ && decoded_ == other.decoded_;
    }
}
