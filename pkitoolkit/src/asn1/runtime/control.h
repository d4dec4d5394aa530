// The options of one encoding or decoding, and the text of its failure. A control object is made
// for the operation and not shared between threads.
#pragma once

#include <cstdint>
#include <string>

#include "pkitoolkit/src/export.h"

namespace asn1 {

/// Both give DER; what the decoder accepts depends on kRelaxed alone.
enum EncodingRules : int { kBer = 0, kDer = 3 };

using Flags = unsigned long;

/// Trace the type and size of each PDU, never its contents.
inline constexpr Flags kDebugPdu = 0x2;
/// Decode indefinite lengths and constructed strings too.
inline constexpr Flags kRelaxed = 0x400;
/// Check no sizes, ranges or times.
inline constexpr Flags kNoConstraints = 0x800;
/// Decode the open values whose type their object set gives.
inline constexpr Flags kAutomatic = 0x2000;
/// Of a SEQUENCE, encode and decode the fields alone, without its tag and length.
inline constexpr Flags kFieldsOnly = 0x4000;

}  // namespace asn1

/// Handles values on the heap by their PDU number.
class PKI_API OssControlTable {
public:
    virtual ~OssControlTable() = default;

    /// These two return 0, or fail with kUnknownPdu.
    virtual int destroy(void* value, uint16_t pdu) const = 0;
    virtual int copy(const void* value, void** duplicate, uint16_t pdu) const = 0;

    /// 1 if the values are equal; 0 if not, or if the number is unknown.
    virtual int compare(const void* a, const void* b, uint16_t pdu) const = 0;
};

class PKI_API OssControl {
public:
    explicit OssControl(const OssControlTable& table) : table_(&table) {}
    OssControl(const OssControl&) = default;
    OssControl& operator=(const OssControl&) = default;
    virtual ~OssControl() = default;

    /// Takes the trace of kDebugPdu, and prints it to the standard error stream.
    virtual void userPrint(const std::string& line) const;

    const OssControlTable& table() const { return *table_; }

    int getEncodingRules() const { return rules_; }
    asn1::Flags getEncodingFlags() const { return encodingFlags_; }
    asn1::Flags getDecodingFlags() const { return decodingFlags_; }
    asn1::Flags getDebugFlags() const { return debugFlags_; }

    /// Unknown rules make each operation fail with kUnusableControl.
    void setEncodingRules(int rules) { rules_ = rules; }
    void setEncodingFlags(asn1::Flags flags) { encodingFlags_ = flags; }
    void setDecodingFlags(asn1::Flags flags) { decodingFlags_ = flags; }
    void setDebugFlags(asn1::Flags flags) { debugFlags_ = flags; }

    /// Of the last failure; "" before any.
    const char* getErrorMsg() const { return errorMessage_.c_str(); }

    /// Keeps the text and passes the code to oss_call_error.
    int fail(int code, std::string message);

private:
    const OssControlTable* table_;
    int rules_ = asn1::kDer;
    asn1::Flags encodingFlags_ = 0;
    asn1::Flags decodingFlags_ = 0;
    asn1::Flags debugFlags_ = 0;
    std::string errorMessage_;
};

namespace QMPKI {

/// The table of all types of all modules.
class PKI_API PKIX1Explicit88_TableType final : public OssControlTable {
public:
    int destroy(void* value, uint16_t pdu) const override;
    int copy(const void* value, void** duplicate, uint16_t pdu) const override;
    int compare(const void* a, const void* b, uint16_t pdu) const override;
};

class PKI_API PKIX1Explicit88_Control : public OssControl {
public:
    PKIX1Explicit88_Control();
};

}  // namespace QMPKI
