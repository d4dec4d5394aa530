// Where encodings come from and go to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pkitoolkit/src/asn1/runtime/strings.h"
#include "platform/bytes.h"
#include "platform/secret.h"

/// A source of bytes for the decoder and a sink for the encoder. Its failures surface as those of
/// the encoding or decoding.
class PKI_API EncodedData {
public:
    virtual ~EncodedData() = default;

private:
    friend class PDU;

    virtual platform::ByteView read() = 0;
    virtual void write(platform::SecretBytes encoding) = 0;
};

/// Refers to the caller's bytes, which must outlive it, or owns what was encoded into it.
class PKI_API EncodedBuffer : public EncodedData {
public:
    EncodedBuffer() = default;
    explicit EncodedBuffer(platform::ByteView bytes) : borrowed_(bytes) {}
    explicit EncodedBuffer(const OssString& bytes) : borrowed_(bytes.bytes()) {}
    explicit EncodedBuffer(OssString&&) = delete;
    EncodedBuffer(size_t length, const void* bytes) { set_buffer(length, bytes); }

    void set_buffer(size_t length, const void* bytes);
    /// Keeps a copy of the bytes.
    void assign(platform::ByteView bytes) {
        owned_ = platform::toSecret(bytes);
        borrowed_ = {};
    }

    platform::ByteView bytes() const { return owned_.empty() ? borrowed_ : owned_; }
    const uint8_t* get_data() const { return bytes().data(); }
    size_t get_length() const { return bytes().size(); }

    /// The size of the value at the start of the buffer, or 0 if there is no whole one. Decoding
    /// ignores the bytes after it; compare with get_length() where there must be none.
    size_t get_data_size() const;

private:
    platform::ByteView read() override { return bytes(); }
    void write(platform::SecretBytes encoding) override { owned_ = std::move(encoding); }

    platform::ByteView borrowed_;
    platform::SecretBytes owned_;
};

/// A file to decode from. It cannot be encoded into.
class PKI_API EncodedFile : public EncodedData {
public:
    explicit EncodedFile(std::string path) : path_(std::move(path)) {}

private:
    platform::ByteView read() override;
    void write(platform::SecretBytes encoding) override;

    std::string path_;
    platform::SecretBytes contents_;
};
