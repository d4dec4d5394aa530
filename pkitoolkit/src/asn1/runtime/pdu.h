// A PDU object names a type by its number and points at a value of it, to encode or decode it.
// It never owns the value: one given by set_data stays the caller's, and a decoded one is the
// caller's to take(), to free_data() or to delete. Operations return 0 or fail as errors.h says,
// leaving their text in the control object.
#pragma once

#include <cstdint>
#include <utility>

#include "pkitoolkit/src/asn1/runtime/control.h"
#include "pkitoolkit/src/asn1/runtime/encoded.h"
#include "pkitoolkit/src/asn1/runtime/errors.h"

class PKI_API ASN1Handle {
public:
    virtual uint16_t get_index() const = 0;

    /// Points at a new copy of the other's value, which is the caller's like a decoded one.
    virtual int copy(OssControl& control, const ASN1Handle& other);

    virtual ~ASN1Handle() = default;
    virtual bool is_universal() const = 0;
    virtual int do_set_data(void* value, uint16_t pdu) = 0;

    void* get_untyped_data() const { return value_; }

    /// Releases the value, which must have come from decode() or copy().
    int free_data(OssControl& control);

protected:
    void hold(void* value) { value_ = value; }

private:
    void* value_ = nullptr;
};

class PKI_API PDU : public ASN1Handle {
public:
    int encode(OssControl& control, EncodedData& output) const;
    /// As encode, for a value whose empty OCTET STRING or ANY at `hole` stands for `holeSize`
    /// bytes that the caller writes between `head` and `tail` (asn1::encodeAround).
    int encodeAround(OssControl& control, const void* hole, uint64_t holeSize, EncodedData& head,
                     EncodedData& tail) const;

    /// Decodes the value at the start of the input. After a failure there is no value.
    virtual int decode(OssControl& control, EncodedData& input);
};

/// Of one type; any other number fails with kWrongPdu.
class PKI_API ConcretePDU : public PDU {
public:
    bool is_universal() const override { return false; }
    int do_set_data(void* value, uint16_t pdu) override;
};

/// Of any type. With number 0 it decodes as the first type that fits the input.
class PKI_API UniversalPDU : public PDU {
public:
    UniversalPDU() = default;
    explicit UniversalPDU(uint16_t pdu) : pdu_(pdu) {}

    uint16_t get_index() const override { return pdu_; }
    bool is_universal() const override { return true; }
    int do_set_data(void* value, uint16_t pdu) override;

protected:
    void* valueIf(uint16_t pdu) const { return pdu == pdu_ ? get_untyped_data() : nullptr; }

private:
    uint16_t pdu_ = 0;
};

namespace asn1 {

/// The class behind each `X_PDU`.
template <typename T, uint16_t kPdu>
class PKI_API TypedPDU : public ConcretePDU {
public:
    using Value = T;
    static constexpr uint16_t kNumber = kPdu;

    uint16_t get_index() const override { return kPdu; }

    void set_data(const T& value) { hold(const_cast<T*>(&value)); }
    void set_data(const T&&) = delete;
    T* get_data() const { return static_cast<T*>(get_untyped_data()); }

    /// Moves the decoded value out and releases its storage. Without a value, gives an empty one.
    T take() {
        T* decoded = get_data();
        hold(nullptr);
        T value = decoded != nullptr ? std::move(*decoded) : T();
        delete decoded;
        return value;
    }
};

}  // namespace asn1
