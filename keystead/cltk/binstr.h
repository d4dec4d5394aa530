// The record in which bytes cross the client toolkit API, and its text encodings. An output record
// belongs to its caller, who releases it with CLTK_BINSTR_Delete; an input record may point to any
// memory, which is only read.
#pragma once

#include "keystead/cltk/result_codes.h"
#include "keystead/kit/byte_string.h"

struct CLTK_API_CTX;

struct CLTK_BINSTR {
    unsigned char* data;  // When the library filled it, a zero byte follows the data.
    int length;
};

// For a fresh record: frees nothing.
int CLTK_BINSTR_Init(CLTK_BINSTR* pRecord);
// Wipes and frees the data.
extern "C" [[gnu::visibility("default")]] int CLTK_BINSTR_Delete(CLTK_BINSTR* pRecord);
int CLTK_BINSTR_SetData(const void* pSource, int nLength, CLTK_BINSTR* pRecord);

// Decoding refuses line breaks and blanks.
int CLTK_BASE64_Encode(CLTK_API_CTX* ctx, const CLTK_BINSTR* pData, CLTK_BINSTR* pEncData);
int CLTK_BASE64_Decode(CLTK_API_CTX* ctx, const CLTK_BINSTR* pEncData, CLTK_BINSTR* pData);

// Kinds: 0 no label, 1 certificate, 2 WTLS certificate, 3 CRL, 4 and 5 PKCS #7. Decoding takes any
// label.
int CLTK_PEM_Encode(CLTK_API_CTX* ctx, int nKind, const CLTK_BINSTR* pData, CLTK_BINSTR* pEncData);
int CLTK_PEM_Decode(CLTK_API_CTX* ctx, const CLTK_BINSTR* pEncData, CLTK_BINSTR* pData);

namespace keystead::cltk {

// Both throw ApiError.
ByteString fromBase64(std::string_view text, CLTK_ERRCODE failure);
ByteString fromPem(std::string_view text);

// What CLTK_BINSTR_Delete does, under a name of the manager's library that the front calls.
int releaseRecord(CLTK_BINSTR* record);

// Empty for a null or empty record.
inline ByteView viewOf(const CLTK_BINSTR* record) {
    if (!record || !record->data || record->length <= 0) {
        return {};
    }
    return {record->data, static_cast<size_t>(record->length)};
}

// An input record over bytes that outlive it: `CLTK_CERT_Load(ctx, Input(certificate))`.
class Input {
public:
    explicit Input(ByteView bytes)
        : record_{const_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size())} {}

    operator const CLTK_BINSTR*() const { return &record_; }

private:
    CLTK_BINSTR record_;
};

// An output record that releases itself.
struct Output : CLTK_BINSTR {
    Output() : CLTK_BINSTR{nullptr, 0} {}
    ~Output() { CLTK_BINSTR_Delete(this); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    ByteView view() const { return viewOf(this); }
    ByteString bytes() const { return ByteString(view()); }
};

// An output record for one call, which hands its bytes on when the call has filled it:
// `CLTK_CRYPT_GenRandom(ctx, 20, Into(random))`. That happens at the end of the full expression.
class Into {
public:
    explicit Into(ByteString& target) : target_(target) {}
    ~Into() {
        if (record_.data) {
            target_ = record_.bytes();
        }
    }
    Into(const Into&) = delete;
    Into& operator=(const Into&) = delete;

    operator CLTK_BINSTR*() { return &record_; }

private:
    ByteString& target_;
    Output record_;
};

}  // namespace keystead::cltk
