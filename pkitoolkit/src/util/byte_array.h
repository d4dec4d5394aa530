// The toolkit's owned byte buffer. A NUL follows the bytes, so that text in it reads as a C string,
// and its memory is wiped when it is released, so that it may hold keys. Beside the bytes it keeps
// one separate text.
//
// It is not a std::vector: assigning an empty array, like most calls with nothing to store, leaves
// the target as it was. Use `assign` to replace the bytes whatever their number.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"
#include "platform/bytes.h"
#include "platform/secret.h"

class EncodedBuffer;
class OssEncOID;
class QByteArray;
struct _KOctetString;

class PKI_API ByteArray : public LogUtil {
public:
    ByteArray();
    ByteArray(const unsigned char* bytes, unsigned int count);
    ByteArray(const char* bytes, unsigned int count);
    ByteArray(const char* text);
    explicit ByteArray(platform::ByteView bytes);
    explicit ByteArray(std::string_view text);
    // The identifier's dotted text.
    explicit ByteArray(const OssEncOID* oid);
    explicit ByteArray(const EncodedBuffer* encoded);
    // Copies and moves carry the bytes, not the separate text.
    ByteArray(const ByteArray& other);
    ByteArray(ByteArray&& other) noexcept;
    ~ByteArray() override;

    // An empty `other` changes nothing.
    ByteArray& operator=(const ByteArray& other);
    ByteArray& operator=(ByteArray&& other) noexcept;
    // An empty text empties the array.
    ByteArray& operator=(const char* text);

    // Replace the bytes, also by none.
    void assign(platform::ByteView bytes);
    void assign(std::string_view text);
    // The same without a copy, provided that `bytes` has room for one more.
    void adopt(platform::SecretBytes bytes);

    // A null pointer changes nothing. Nor does empty input, except in the first form, which clears.
    void setData(const unsigned char* bytes, unsigned int count);
    void setData(const char* bytes, unsigned int count);
    void setData(const char* text);
    void setData(const QByteArray* bytes);
    void setData(const OssEncOID* oid);

    // New bytes are zero.
    void resize(unsigned int count);
    void clear();
    // A count of 0, or one beyond the length, means all bytes.
    ByteArray& fill(char value, unsigned int count = 0);
    // An index beyond the length changes nothing.
    void set(unsigned int index, unsigned int value);

    void append(const unsigned char* bytes, unsigned int count);
    void append(const ByteArray& other);
    void append(const char* text);
    ByteArray& operator+=(const ByteArray& other);
    ByteArray& operator+=(const char* text);
    ByteArray operator+(const ByteArray& other) const;
    ByteArray operator+(const char* text) const;

    unsigned int length() const { return static_cast<unsigned int>(size()); }
    bool isEmpty() const { return bytes_.empty(); }
    // Null while the array is empty.
    unsigned char* data() { return isEmpty() ? nullptr : bytes_.data(); }
    const unsigned char* data() const { return isEmpty() ? nullptr : bytes_.data(); }
    const unsigned char* constData() const { return data(); }
    char* charData() { return reinterpret_cast<char*>(data()); }
    const char* charData() const { return reinterpret_cast<const char*>(data()); }
    operator unsigned char*() { return data(); }
    // 0 beyond the length.
    unsigned char at(unsigned int index) const { return index < length() ? bytes_[index] : 0; }
    // The position of the first occurrence of `text`, or -1.
    int find(const char* text) const;

    // As a range the array converts to `platform::ByteView`.
    size_t size() const { return isEmpty() ? 0 : bytes_.size() - 1; }
    unsigned char* begin() { return data(); }
    unsigned char* end() { return data() + size(); }
    const unsigned char* begin() const { return data(); }
    const unsigned char* end() const { return data() + size(); }
    platform::ByteView view() const { return {data(), size()}; }
    std::string_view text() const { return {charData(), size()}; }
    // The bytes as a C string that is never null.
    const char* c_str() const { return isEmpty() ? "" : charData(); }

    bool operator==(const ByteArray& other) const;
    bool operator==(const char* text) const;

    // The separate text: null while there is none.
    const char* strData() const;
    int strLength() const;
    void setStringData(const char* text, int count);

    // Upper case. The result becomes the separate text.
    const char* toHexString();
    // Skips "0x". An odd number of digits is read as if a "0" stood in front.
    void fromHexString(const char* hex);
    // Lower case.
    static void bin2str(const ByteArray& in, ByteArray* out);
    // An odd last digit is a byte of its own.
    static void str2bin(const ByteArray& in, ByteArray* out);

    // Replaces the bytes by printf-style text.
    [[gnu::format(printf, 2, 3)]] char* format(const char* format, ...);

    // Base64 without line breaks. Empty input leaves `out` as it was; a null `out` gives false.
    static bool Base64Encode(const char* bytes, unsigned int count, ByteArray* out);
    static bool Base64Encode(const ByteArray& in, ByteArray* out);
    // Encodes the content of a file; throws as `FileUtil::load` does.
    static bool Base64Encode(const char* path, ByteArray* out);
    // Skips white space. A bad length leaves `out` as it was, a bad character empties it.
    static bool Base64Decode(const ByteArray& in, ByteArray* out);

    // Views of the bytes for the ASN.1 runtime and the cryptographic module. They belong to the
    // array and are valid until its bytes change.
    EncodedBuffer* toEncodedBuffer();
    _KOctetString* toKOctetString();

private:
    struct Extras;
    Extras& extras();

    // Empty, or the bytes and one NUL.
    platform::SecretBytes bytes_;
    // The separate text and the views, which few arrays ever need.
    std::unique_ptr<Extras> extras_;
};
