// The wrapper's work on PKCS #11 tokens.
#include "keystead/cltk/pkcs11.h"
#include "keystead/storage/storage_wrapper.h"
#include "keystead/storage/target_checks.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"
#include "platform/format.h"

namespace keystead {
namespace {

using namespace storage;

constexpr std::string_view kCopyOperation = "CCertIssueManagement::CertCopy()";
constexpr std::string_view kDeleteOperation = "CCertIssueManagement::CertDelete()";
constexpr size_t kKeyIdSize = 20;
// Reserved by the token layer for a token without room.
constexpr int kErrTokenMemory = 8017;

bool storesPairs(std::string_view operation) {
    return operation == "CCertIssueManagement::CertIssue()" ||
           operation == "CCertIssueManagement::CertUpdate()" || operation == kCopyOperation;
}

}  // namespace

int CStorageWrapper::OpenTokenSession(std::string_view operation, const ByteString& pin,
                                      const std::string& driverPath, std::string_view subjectDn) {
    std::vector<TokenSlot> slots;
    if (context_.listSlots(slots) != cltk::kOk) {
        return SetDetailError(kNoSlotList);
    }
    for (const TokenSlot& slot : slots) {
        if (slot.failure != cltk::kOk) {
            continue;
        }
        if (storesPairs(operation) && !checkTokenMemory(slot.info, "주의"_ko)) {
            return kTokenFull;
        }
        if (const int result = openSlot(slot, pin, driverPath)) {
            return result;
        }
        bool found = false;
        if (const int result = findSubject(subjectDn, found); result != kSuccess || found) {
            return result;
        }
    }
    return kSuccess;
}

int CStorageWrapper::openSlot(const TokenSlot& slot, const ByteString& pin,
                              const std::string& driverPath) {
    switch (const int result = context_.openSession(slot, pin, driverPath)) {
        case cltk::kOk:
            return kSuccess;
        case cltk::kErrUserLogin:
            return SetError(kTokenLoginFailed, result);
        case cltk::kErrWrongTokenPin:
            return SetError(kWrongTokenPin, result);
        default:
            return SetError(kSessionNotOpened, result);
    }
}

int CStorageWrapper::findSubject(std::string_view subjectDn, bool& found) {
    int count = 0;
    if (const int result =
            context_.run(cltk::operation::kPkcs11GetCertCnt,
                         [&](CLTK_API_CTX& context) { count = cltk::tokenCertCount(context); })) {
        SetError(countFailureCodeOf(result), result);
        return kCertNotRead;
    }
    for (int index = 0; index < count && !found; ++index) {
        cltk::TokenCertEntry entry;
        int result = context_.run(cltk::operation::kPkcs11GetCertInfo, [&](CLTK_API_CTX& context) {
            entry = cltk::tokenCertEntry(context, index);
        });
        if (result == cltk::kOk) {
            result = context_.run(cltk::operation::kPkcs11ReadCert, [&](CLTK_API_CTX& context) {
                cltk::readTokenCert(context, entry.keyId.view());
            });
        }
        if (result != cltk::kOk) {
            return SetError(kCertNotRead, result);
        }
        found = platform::equalsIgnoringCase(entry.subjectDn.text(), subjectDn);
    }
    return kSuccess;
}

int CStorageWrapper::openTokenFor(std::string_view operation, const ByteString& pin,
                                  const std::string& driverPath, std::string_view subjectDn) {
    switch (const int result = OpenTokenSession(operation, pin, driverPath, subjectDn)) {
        case kSuccess:
        case kTokenLoginFailed:
        case kWrongTokenPin:
        case kSessionNotOpened:
            return result;
        case kTokenFull:
            return SetError(kTokenFull, kTokenFull);
        default:
            return SetError(kSessionNotOpened, error_.detail);
    }
}

int CStorageWrapper::writeTokenPair(const Pair& pair) {
    switch (const int result = context_.run(
                cltk::operation::kPkcs11WriteCertAndPriKey, [&](CLTK_API_CTX& context) {
                    cltk::writeTokenPair(context, pair.certificate.view(), pair.key.view());
                })) {
        case cltk::kOk:
            return kSuccess;
        case cltk::kErrKeyGenerationFailed:
        case kErrTokenMemory:
        case cltk::kErrObjectCreate:
            return SetError(kTokenFull, result);
        default:
            return SetError(kCertNotWritten, result);
    }
}

int CStorageWrapper::WriteTokenCert(const ByteString& pin, const std::string& driverPath,
                                    std::string_view subjectDn) {
    if (const int loaded = context_.loadLibrary(driverPath)) {
        return SetError(kDriverNotLoaded, loaded);
    }
    int result = openTokenFor(kCopyOperation, pin, driverPath, subjectDn);
    if (result == kSuccess) {
        result = writeTokenPair(signing_);
    }
    if (result == kSuccess && !km_.certificate.empty()) {
        result = writeTokenPair(km_);
    }
    if (!UnloadMediaLib()) {  // This also closes the session.
        SetDetailError(kLibraryNotUnloaded);
    }
    return result;
}

int CStorageWrapper::deleteTokenPairs(ByteView signingKeyId, ByteView kmKeyId) {
    const auto remove = [&](ByteView keyId) {
        const int result =
            context_.run(cltk::operation::kPkcs11DeleteCertAndPriKey,
                         [&](CLTK_API_CTX& context) { cltk::deleteTokenPair(context, keyId); });
        if (result != cltk::kOk) {
            SetError(result == cltk::kErrUserLogin ? kWrongTokenPin : kCertNotDeleted, result);
        }
        return result;
    };
    if (const int result = remove(signingKeyId)) {
        return result;
    }
    if (kmKeyId.size() < kKeyIdSize) {
        SetError(kNoCertOnToken, cltk::kOk);
    } else if (const int result = remove(kmKeyId)) {
        return result == cltk::kErrUserLogin ? kPasswordRefused : result;
    }
    return context_.run(cltk::operation::kPkcs11CloseSession, cltk::closeTokenSession);
}

int CStorageWrapper::DeleteTokenCert(const ByteString& pin, const std::string& driverPath,
                                     ByteView signingKeyId, ByteView kmKeyId,
                                     std::string_view subjectDn) {
    if (!LoadTokenLib(driverPath)) {
        return SetDetailError(kDriverNotLoaded);
    }
    const auto window = userInterface().showWait("보안토큰의 인증서를 삭제하고 있습니다."_ko);
    int result = signingKeyId.size() < kKeyIdSize
                     ? SetError(kNoCertOnToken, cltk::kOk)
                     : openTokenFor(kDeleteOperation, pin, driverPath, subjectDn);
    if (result == kSuccess) {
        result = deleteTokenPairs(signingKeyId, kmKeyId);
    }
    if (const int unloaded = context_.unloadLibrary()) {
        SetError(kLibraryNotUnloaded, unloaded);
    }
    return result;
}

}  // namespace keystead
