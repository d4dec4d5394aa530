// An open type: a value whose type an identifier beside it selects. It owns an encoding, a decoded
// value, or both. A received value keeps its bytes, and those are what is encoded again, so that a
// signature over them still holds; to change it, set it anew.
#pragma once

#include <cstdint>

#include "pkitoolkit/src/asn1/runtime/box.h"
#include "pkitoolkit/src/asn1/runtime/pdu.h"
#include "pkitoolkit/src/asn1/runtime/strings.h"

namespace asn1 {
struct Access;
}

class PKI_API OssOpen : public asn1::Allocated {
public:
    OssOpen() = default;
    explicit OssOpen(platform::ByteView encoding) : encoding_(encoding) {}

    /// From a value of the PDU class's type: `OssOpen::of<VID_PDU>(vid)`.
    template <typename Pdu>
    static OssOpen of(typename Pdu::Value value) {
        OssOpen open;
        open.decoded_ = asn1::Box::of(Pdu::kNumber, std::move(value));
        return open;
    }

    bool has_encoded() const { return !encoding_.empty(); }
    bool has_decoded() const { return decoded_.get() != nullptr; }

    /// The PDU number of the decoded value, or 0.
    uint16_t get_index() const { return static_cast<uint16_t>(decoded_.number()); }

    /// Null unless there is a decoded value of the PDU class's type.
    template <typename Pdu>
    const typename Pdu::Value* decoded() const {
        return get_index() == Pdu::kNumber ? static_cast<typename Pdu::Value*>(decoded_.get())
                                           : nullptr;
    }

    /// Empty if there is no encoding.
    platform::ByteView encoded() const { return encoding_.bytes(); }

    /// These two refer to what the open value holds, and fail with kNoValue.
    EncodedBuffer get_encoded() const;
    int get_decoded(ASN1Handle& handle) const;

    /// These replace all that the open value holds by a copy.
    void set_encoded(platform::ByteView encoding) { *this = OssOpen(encoding); }
    void set_encoded(const EncodedBuffer& encoding) { set_encoded(encoding.bytes()); }
    int set_decoded(const ASN1Handle& handle, OssControl& control);

    /// Equal if they encode alike, whichever form each is held in.
    bool operator==(const OssOpen& other) const;

private:
    friend struct asn1::Access;

    asn1::Octets encoding_;
    asn1::Box decoded_;
};
