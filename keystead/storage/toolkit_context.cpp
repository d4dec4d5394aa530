#include "keystead/storage/toolkit_context.h"

#include <algorithm>
#include <array>

#include "keystead/cltk/cert.h"
#include "keystead/cltk/media/media.h"
#include "keystead/cltk/pkcs11.h"
#include "keystead/support/text_helpers.h"

namespace keystead {

std::string ToolkitContext::errorText(int bufferSize) const {
    std::vector<char> buffer(static_cast<size_t>(bufferSize));
    CLTK_API_GetErrorMsg(context_, bufferSize, buffer.data());
    return buffer.data();
}

ErrorInfo ToolkitContext::errorRecord(int code, std::string_view text, int detail,
                                      int bufferSize) const {
    ErrorInfo record;
    record.setCode(code);
    record.setDetail(detail);
    record.message = text;
    record.detailMessage = errorText(bufferSize);
    return record;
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

int ToolkitContext::readText(TextGetter* getter, int bufferSize, std::string& text) const {
    std::vector<char> buffer(static_cast<size_t>(bufferSize));
    const int result = getter(context_, bufferSize, buffer.data());
    if (result == cltk::kOk) {
        text = buffer.data();
    }
    return result;
}

int ToolkitContext::readValidity(std::string& notBefore, std::string& notAfter) const {
    constexpr size_t kTimeSize = 25;
    std::array<char, kTimeSize> start{};
    std::array<char, kTimeSize> end{};
    const int result = CLTK_CERT_GetValidity(context_, start.data(), end.data());
    if (result == cltk::kOk) {
        notBefore = start.data();
        notAfter = end.data();
    }
    return result;
}

int ToolkitContext::readCertificate(const std::string& path, ByteString& certificate) const {
    return run(cltk::operation::kMediaDiskReadCert,
               [&](CLTK_API_CTX&) { certificate = cltk::readDiskCert(path.c_str()); });
}

}  // namespace keystead
