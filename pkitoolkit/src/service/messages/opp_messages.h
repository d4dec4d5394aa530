// An ordered list of byte strings in DER, with typed ways to fill and read it. Indexes count from
// 0. Failures are plain `PKIException`s: 2001 for bytes that are no such list, which leave the
// object as it was, and those of `FileUtil`.
#pragma once

#include "pkitoolkit/src/asn1/modules/messages.h"
#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/util/byte_array.h"

class PKI_API OPPMsgsProcess : public LogUtil {
public:
    OPPMsgsProcess();

    // Each appends one item. A number becomes decimal text; no text keeps its NUL.
    void add(const unsigned char* bytes, int length);
    void add(const char* text) { items_.push_back(text); }
    void add(long number);
    void add(int number) { add(static_cast<long>(number)); }
    void add(unsigned char byte) { add(&byte, 1); }
    void add(char character) { add(static_cast<unsigned char>(character)); }
    void add(const ByteArray& bytes) { addData(bytes); }
    void addData(const ByteArray& bytes) { items_.push_back(bytes.view()); }
    void clear() { items_.clear(); }

    int getDataCount() const { return static_cast<int>(items_.size()); }
    int count() const { return getDataCount(); }
    // A missing item reads as an empty one.
    void getData(int index, ByteArray* out) const;
    // The number that the item begins with. 0 if it has none, or is too long or large for an int.
    int getInt(int index) const;
    char getChar(int index) const;

    void encode(ByteArray* out) const;
    void encodeFile(const ByteArray& path) const;
    // These return the number of items.
    int decode(const ByteArray& der);
    int decodeFile(const ByteArray& path);
    int fromASN1Object(const ByteArray& der) { return decode(der); }

    // Both give the same array, which the next call of either overwrites.
    ByteArray& get(int index);
    ByteArray& toASN1Object();

private:
    platform::ByteView itemAt(int index) const;

    QMPKI::OPPMsgs items_;
    ByteArray result_;
};
