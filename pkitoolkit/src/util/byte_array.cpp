#include "pkitoolkit/src/util/byte_array.h"

#include <QByteArray>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "cryptomodule/zevra_crypt.h"
#include "pkitoolkit/src/asn1/runtime/encoded.h"
#include "pkitoolkit/src/asn1/runtime/object_identifier.h"
#include "platform/code_page.h"

using platform::ByteView;

namespace {

constinit const pkitoolkit::Logger kLog{"ByteArray"};

std::string_view textOrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

}  // namespace

struct ByteArray::Extras {
    platform::SecretString text;
    EncodedBuffer encodedBuffer;
    _KOctetString octetString{};
};

ByteArray::ByteArray() : LogUtil(kLog) {}

ByteArray::ByteArray(const unsigned char* bytes, unsigned int count) : ByteArray() {
    append(bytes, count);
}

ByteArray::ByteArray(const char* bytes, unsigned int count)
    : ByteArray(reinterpret_cast<const unsigned char*>(bytes), count) {}

ByteArray::ByteArray(const char* text) : ByteArray(textOrEmpty(text)) {}

ByteArray::ByteArray(ByteView bytes) : ByteArray() {
    assign(bytes);
}

ByteArray::ByteArray(std::string_view text) : ByteArray() {
    assign(text);
}

ByteArray::ByteArray(const OssEncOID* oid) : ByteArray() {
    setData(oid);
}

ByteArray::ByteArray(const EncodedBuffer* encoded) : ByteArray() {
    if (encoded != nullptr) {
        assign(encoded->bytes());
    }
}

ByteArray::ByteArray(const ByteArray& other) : LogUtil(kLog), bytes_(other.bytes_) {}

ByteArray::ByteArray(ByteArray&& other) noexcept
    : LogUtil(kLog), bytes_(std::exchange(other.bytes_, {})) {}

ByteArray::~ByteArray() = default;

ByteArray& ByteArray::operator=(const ByteArray& other) {
    if (this != &other && !other.isEmpty()) {
        assign(other.view());
    }
    return *this;
}

ByteArray& ByteArray::operator=(ByteArray&& other) noexcept {
    if (!other.isEmpty()) {
        bytes_ = std::exchange(other.bytes_, {});
    }
    return *this;
}

ByteArray& ByteArray::operator=(const char* text) {
    if (text != nullptr) {
        setData(reinterpret_cast<const unsigned char*>(text),
                static_cast<unsigned int>(std::strlen(text)));
    }
    return *this;
}

void ByteArray::assign(ByteView bytes) {
    // Built aside, since `bytes` may be a part of this array.
    platform::SecretBytes replacement(bytes.empty() ? 0 : bytes.size() + 1);
    std::ranges::copy(bytes, replacement.begin());
    bytes_ = std::move(replacement);
}

void ByteArray::assign(std::string_view text) {
    assign(platform::asBytes(text));
}

void ByteArray::adopt(platform::SecretBytes bytes) {
    if (!bytes.empty()) {
        bytes.push_back(0);
    }
    bytes_ = std::move(bytes);
}

void ByteArray::setData(const unsigned char* bytes, unsigned int count) {
    if (bytes == nullptr) {
        kLog.debug("세팅할 데이터를 입력하지 않았습니다."_ko);
    } else if (count == 0) {
        clear();
    } else {
        assign(ByteView(bytes, count));
    }
}

void ByteArray::setData(const char* bytes, unsigned int count) {
    setData(count == 0 ? nullptr : reinterpret_cast<const unsigned char*>(bytes), count);
}

void ByteArray::setData(const char* text) {
    setData(text, static_cast<unsigned int>(textOrEmpty(text).size()));
}

void ByteArray::setData(const QByteArray* bytes) {
    if (bytes != nullptr) {
        setData(bytes->constData(), static_cast<unsigned int>(bytes->size()));
    }
}

void ByteArray::setData(const OssEncOID* oid) {
    if (oid != nullptr) {
        assign(oid->getDotValNotation());
    }
}

void ByteArray::resize(unsigned int count) {
    if (count == 0) {
        bytes_ = platform::SecretBytes();
        return;
    }
    bytes_.resize(size_t{count} + 1);
    bytes_.back() = 0;
}

void ByteArray::clear() {
    resize(0);
    extras_.reset();
}

ByteArray& ByteArray::fill(char value, unsigned int count) {
    std::fill_n(data(), count == 0 ? length() : std::min(count, length()),
                static_cast<unsigned char>(value));
    return *this;
}

void ByteArray::set(unsigned int index, unsigned int value) {
    if (index >= length()) {
        kLog.debug("idx가 범위를 벗어납니다. : return"_ko);
        return;
    }
    bytes_[index] = static_cast<unsigned char>(value);
}

void ByteArray::append(const unsigned char* bytes, unsigned int count) {
    if (bytes == nullptr || count == 0) {
        return;
    }
    const size_t oldSize = size();
    const size_t needed = oldSize + count + 1;
    // Holds the old block until the copy is done, since `bytes` may point into it.
    platform::SecretBytes retired;
    if (needed > bytes_.capacity()) {
        retired.reserve(std::max(needed, 2 * bytes_.capacity()));
        retired.assign(bytes_.begin(), bytes_.end());
        bytes_.swap(retired);
    }
    bytes_.resize(needed);
    std::memmove(bytes_.data() + oldSize, bytes, count);
}

void ByteArray::append(const ByteArray& other) {
    append(other.data(), other.length());
}

void ByteArray::append(const char* text) {
    append(reinterpret_cast<const unsigned char*>(text),
           static_cast<unsigned int>(textOrEmpty(text).size()));
}

ByteArray& ByteArray::operator+=(const ByteArray& other) {
    append(other);
    return *this;
}

ByteArray& ByteArray::operator+=(const char* text) {
    append(text);
    return *this;
}

ByteArray ByteArray::operator+(const ByteArray& other) const {
    ByteArray joined(*this);
    joined.append(other);
    return joined;
}

ByteArray ByteArray::operator+(const char* text) const {
    return *this + ByteArray(text);
}

int ByteArray::find(const char* text) const {
    const size_t position = text != nullptr ? this->text().find(text) : std::string_view::npos;
    return position == std::string_view::npos ? -1 : static_cast<int>(position);
}

bool ByteArray::operator==(const ByteArray& other) const {
    return text() == other.text();
}

bool ByteArray::operator==(const char* text) const {
    return this->text() == textOrEmpty(text);
}

const char* ByteArray::strData() const {
    return strLength() > 0 ? extras_->text.c_str() : nullptr;
}

int ByteArray::strLength() const {
    return extras_ ? static_cast<int>(extras_->text.size()) : 0;
}

void ByteArray::setStringData(const char* text, int count) {
    if (text != nullptr && count > 0) {
        extras().text = platform::SecretString(std::string_view(text, static_cast<size_t>(count)));
    }
}

char* ByteArray::format(const char* format, ...) {
    // Built aside, since an argument may point into this array.
    ByteArray formatted;
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        const int count = std::vsnprintf(nullptr, 0, format, args);
        va_end(args);
        if (count > 0) {
            formatted.resize(static_cast<unsigned int>(count));
            va_start(args, format);
            std::vsnprintf(formatted.charData(), formatted.size() + 1, format, args);
            va_end(args);
        }
    }
    clear();
    *this = std::move(formatted);
    return charData();
}

EncodedBuffer* ByteArray::toEncodedBuffer() {
    extras().encodedBuffer.set_buffer(length(), charData());
    return &extras_->encodedBuffer;
}

_KOctetString* ByteArray::toKOctetString() {
    extras().octetString = {length(), data()};
    return &extras_->octetString;
}

ByteArray::Extras& ByteArray::extras() {
    if (!extras_) {
        extras_ = std::make_unique<Extras>();
    }
    return *extras_;
}
