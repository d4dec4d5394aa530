#include "keystead/storage/toolkit_context.h"

#include <algorithm>
#include <array>

#include "keystead/cltk/cert.h"
#include "keystead/cltk/crypt.h"
#include "keystead/cltk/lookups.h"
#include "keystead/cltk/media/media.h"
#include "keystead/cltk/pkcs11.h"
#include "keystead/support/text_helpers.h"

namespace keystead {
namespace {

// As a C text in a buffer of that size.
std::string bufferText(std::string_view text, int bufferSize) {
    return std::string(text.substr(0, static_cast<size_t>(bufferSize) - 1)).c_str();
}

ErrorInfo record(int code, std::string_view text, int detail, std::string detailText) {
    ErrorInfo record;
    record.setCode(code);
    record.setDetail(detail);
    record.message = text;
    record.detailMessage = detailText;
    return record;
}

}  // namespace

int ToolkitContext::init(const std::string& homeFolder) {
    if (context_) {
        return cltk::kErrContextExists;
    }
    try {
        context_ = cltk::makeContext(homeFolder).release();
        return cltk::kOk;
    } catch (const cltk::ApiError& error) {
        return error.code();
    } catch (const std::bad_alloc&) {
        return cltk::kErrOutOfMemory;
    }
}

void requireRoom(std::string_view text, size_t size, const char* buffer, size_t spare) {
    const size_t needed = text.size() + 1 + spare;
    if (size < needed) {
        throw cltk::ApiError::filled(cltk::kErrBufferTooSmall, buffer, static_cast<int>(needed));
    }
}

std::string ToolkitContext::errorText(int bufferSize) const {
    if (!context_ || bufferSize < 1) {
        return {};
    }
    const std::optional<std::string>& text = cltk::errorMessage(*context_);
    if (!text) {
        return {};
    }
    return bufferText(*text, bufferSize);
}

ErrorInfo ToolkitContext::errorRecord(int code, std::string_view text, int detail,
                                      int bufferSize) const {
    return record(code, text, detail, errorText(bufferSize));
}

std::string failureText(const cltk::ApiError& cause, const char* operation, int bufferSize) {
    return bufferSize < 1 ? "" : bufferText(cltk::failureText(operation, cause), bufferSize);
}

ErrorInfo failureRecord(int code, std::string_view text, const cltk::ApiError& cause,
                        const char* operation, int bufferSize) {
    return record(code, text, cause.code(), failureText(cause, operation, bufferSize));
}

int ToolkitContext::loadMedia(const std::string& path) const {
    return run(cltk::operation::kMediaLoad,
               [&](CLTK_API_CTX& context) { cltk::loadMedia(context, path.c_str()); });
}

int ToolkitContext::unloadLibrary() const {
    return run(cltk::operation::kMediaUnload, cltk::unloadMedia);
}

int ToolkitContext::loadLibrary(const std::string& path) const {
    if (loadMedia(path) == cltk::kOk) {
        return cltk::kOk;
    }
    unloadLibrary();
    return loadMedia(path);
}

int ToolkitContext::listSlots(std::vector<TokenSlot>& slots) const {
    std::vector<uint32_t> ids;
    if (const int result = run(cltk::operation::kPkcs11GetSlotList,
                               [&](CLTK_API_CTX& context) { ids = cltk::tokenSlots(context); })) {
        return result;
    }
    slots.clear();
    for (const uint32_t id : ids) {
        TokenSlot& slot = slots.emplace_back();
        slot.id = id;
        slot.failure = run(cltk::operation::kPkcs11GetTokenInfo, [&](CLTK_API_CTX& context) {
            slot.info = cltk::tokenInfo(context, id);
        });
        slot.failureText = errorText();
    }
    if (std::ranges::any_of(slots, [](const TokenSlot& slot) { return slot.info.initialised; })) {
        std::erase_if(slots, [](const TokenSlot& slot) {
            return slot.failure == cltk::kOk && !slot.info.initialised;
        });
    }
    return cltk::kOk;
}

int ToolkitContext::openSession(const TokenSlot& slot, const ByteString& pin,
                                const std::string& driverPath) const {
    return run(cltk::operation::kPkcs11OpenSessionWithSlotID, [&](CLTK_API_CTX& context) {
        cltk::openTokenSlot(context, slot.id, pin.c_str(), GetHSMDriverType(driverPath));
    });
}

int ToolkitContext::setConfigFile(const std::string& path) const {
    return run(cltk::operation::kApiSetConfFile,
               [&](CLTK_API_CTX& ctx) { cltk::setConfigFile(ctx, path.c_str()); });
}

int ToolkitContext::loadCertificate(ByteView certificate) const {
    return run(cltk::operation::kCertLoad,
               [&](CLTK_API_CTX& ctx) { cltk::loadCertificate(ctx, certificate); });
}

int ToolkitContext::unloadCertificate() const {
    return run(cltk::operation::kCertUnload, cltk::unloadCertificate);
}

int ToolkitContext::hash(int algorithm, ByteView data, ByteString& digest) const {
    return run(cltk::operation::kCryptHash,
               [&](CLTK_API_CTX&) { digest = cltk::digestOf(algorithm, data); });
}

int ToolkitContext::rootCertificate(ByteView certificate, ByteString& root) const {
    return run(cltk::operation::kUtilGetRootCert,
               [&](CLTK_API_CTX& ctx) { root = cltk::rootCertificateOf(ctx, certificate); });
}

int ToolkitContext::addTrustedRoot(ByteView root) const {
    return run(cltk::operation::kCertAddTrustedCert,
               [&](CLTK_API_CTX& ctx) { cltk::addTrustedRoot(ctx, root); });
}

int ToolkitContext::setValidationScope(int scope, int revocationMode) const {
    return run(cltk::operation::kCertSetVerifyEnv1, [&](CLTK_API_CTX& ctx) {
        cltk::setValidationScope(ctx, scope, revocationMode, "");
    });
}

int ToolkitContext::verify(ByteView certificate, int type) const {
    return run(cltk::operation::kCertVerify,
               [&](CLTK_API_CTX& ctx) { cltk::verifyCertificate(ctx, certificate, type, ""); });
}

int ToolkitContext::readText(const CertField& field, int bufferSize, std::string& text) const {
    return run(field.operation, [&](const CLTK_API_CTX& ctx) {
        std::string value = field.read(ctx);
        requireRoom(value, static_cast<size_t>(std::max(bufferSize, 0)), field.buffer,
                    field.roomForSeparator && !value.empty() ? 2 : 0);
        text = std::move(value);
    });
}

int ToolkitContext::readValidity(std::string& notBefore, std::string& notAfter) const {
    // The flat getter's fields hold this much of each time.
    constexpr size_t kTimeLength = 19;
    return run(cltk::operation::kCertGetValidity, [&](const CLTK_API_CTX& ctx) {
        const cltk::ValidityTexts validity = cltk::loadedValidity(ctx);
        notBefore = validity.notBefore.substr(0, kTimeLength);
        notAfter = validity.notAfter.substr(0, kTimeLength);
    });
}

int ToolkitContext::readCertificate(const std::string& path, ByteString& certificate) const {
    return run(cltk::operation::kMediaDiskReadCert,
               [&](CLTK_API_CTX&) { certificate = cltk::readDiskCert(path.c_str()); });
}

}  // namespace keystead
