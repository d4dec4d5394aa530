#include "keystead/cltk/binstr.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "keystead/cltk/api_call.h"

using namespace keystead;
using namespace keystead::cltk;

namespace {

constexpr std::string_view kDashes = "-----";

// The data may be a private key, so the plain containers are wiped.
ByteString toBase64(ByteView data) {
    std::string text = platform::toBase64(data);
    ByteString result(text);
    platform::wipe(text.data(), text.size());
    return result;
}

std::string pemLabel(int kind) {
    constexpr const char* kLabels[] = {"",         "CERTIFICATE", "WTLS CERTIFICATE",
                                       "X509 CRL", "PKCS7",       "PKCS7"};
    ensure(kind >= 0 && kind < std::ssize(kLabels), kErrUnsupportedKind);
    return kLabels[kind];
}

ByteString toPem(const std::string& label, ByteView data) {
    constexpr size_t kLineLength = 64;
    const ByteString body = toBase64(data);
    ByteString text = label.empty() ? "" : "-----BEGIN " + label + "-----\r\n";
    for (size_t start = 0; start < body.size(); start += kLineLength) {
        text.append(start == 0 ? "" : "\r\n").append(body.text().substr(start, kLineLength));
    }
    return text.append(label.empty() ? "" : "\r\n-----END " + label + "-----");
}

std::string_view pemBody(std::string_view text) {
    if (text.find(kDashes) == std::string_view::npos) {
        return text;
    }
    const auto takeUpToDashes = [&text] {
        const size_t end = text.find(kDashes);
        ensure(end != std::string_view::npos, kErrPemDecode);
        const std::string_view taken = text.substr(0, end);
        text.remove_prefix(end + kDashes.size());
        return taken;
    };
    takeUpToDashes();  // What precedes the BEGIN line.
    takeUpToDashes();  // Its label.
    return takeUpToDashes();
}

ByteView dataToEncode(const CLTK_BINSTR* data) {
    return requireInput(data, "인코딩할 데이터를 지정해 주세요."_ko);
}

std::string_view textToDecode(const CLTK_BINSTR* text) {
    return platform::asText(requireInput(text, "디코딩할 데이터를 지정해 주세요."_ko));
}

}  // namespace

namespace keystead::cltk {

ByteString fromBase64(std::string_view text, CLTK_ERRCODE failure) {
    auto bytes = platform::fromBase64(text);
    ensure(bytes.has_value(), failure);
    ByteString result{ByteView(*bytes)};
    platform::wipe(bytes->data(), bytes->size());
    return result;
}

ByteString fromPem(std::string_view text) {
    ByteString body = pemBody(text);
    const auto* end = std::remove_if(body.begin(), body.end(), [](uint8_t byte) {
        return byte == '\r' || byte == '\n' || byte == ' ';
    });
    body.resize(static_cast<size_t>(end - body.begin()));
    ensure(!body.empty(), kErrPemDecode);
    return fromBase64(body.text(), kErrPemDecode);
}

int releaseRecord(CLTK_BINSTR* record) {
    if (record && record->data) {
        platform::wipe(record->data, viewOf(record).size());
        std::free(record->data);
    }
    return CLTK_BINSTR_Init(record);
}

}  // namespace keystead::cltk

int CLTK_BINSTR_Init(CLTK_BINSTR* pRecord) {
    if (!pRecord) {
        return kErrBadArgument;
    }
    *pRecord = {nullptr, 0};
    return kOk;
}

int CLTK_BINSTR_Delete(CLTK_BINSTR* pRecord) {
    return releaseRecord(pRecord);
}

int CLTK_BINSTR_SetData(const void* pSource, int nLength, CLTK_BINSTR* pRecord) {
    if (!pRecord || nLength < 0) {
        return kErrBadArgument;
    }
    if (!pSource || nLength == 0) {
        return CLTK_BINSTR_Delete(pRecord);
    }
    const auto size = static_cast<size_t>(nLength);
    auto* block = static_cast<unsigned char*>(std::calloc(size + 1, 1));
    if (block) {
        std::memcpy(block, pSource, size);  // Before the release: the source may be the old data.
    }
    CLTK_BINSTR_Delete(pRecord);
    if (!block) {
        return kErrOutOfMemory;
    }
    *pRecord = {block, nLength};
    return kOk;
}

int CLTK_BASE64_Encode(CLTK_API_CTX* ctx, const CLTK_BINSTR* pData, CLTK_BINSTR* pEncData) {
    return apiCall(ctx, __func__, [&] {
        const ByteView data = dataToEncode(pData);
        requireOutput(pEncData, "pEncData");
        setOutput(pEncData, toBase64(data), "pEncData");
    });
}

int CLTK_BASE64_Decode(CLTK_API_CTX* ctx, const CLTK_BINSTR* pEncData, CLTK_BINSTR* pData) {
    return apiCall(ctx, __func__, [&] {
        const std::string_view text = textToDecode(pEncData);
        requireOutput(pData, "pData");
        setOutput(pData, fromBase64(text, kErrBase64Decode), "pData");
    });
}

int CLTK_PEM_Encode(CLTK_API_CTX* ctx, int nKind, const CLTK_BINSTR* pData, CLTK_BINSTR* pEncData) {
    return apiCall(ctx, __func__, [&] {
        const ByteView data = dataToEncode(pData);
        requireOutput(pEncData, "pEncData");
        setOutput(pEncData, toPem(pemLabel(nKind), data), "pEncData");
    });
}

int CLTK_PEM_Decode(CLTK_API_CTX* ctx, const CLTK_BINSTR* pEncData, CLTK_BINSTR* pData) {
    return apiCall(ctx, __func__, [&] {
        const std::string_view text = textToDecode(pEncData);
        requireOutput(pData, "pData");
        setOutput(pData, fromPem(text), "pData");
    });
}
