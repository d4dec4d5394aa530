// The session's reading from disks, cards and tokens.
#include "keystead/cltk/cert.h"
#include "keystead/cltk/media/card.h"
#include "keystead/cltk/media/media.h"
#include "keystead/cltk/pkcs11.h"
#include "keystead/storage/toolkit_session.h"

namespace keystead {

using namespace storage;
using cltk::Input;
using cltk::Into;

int CToolkitSession::ReadDiskCert(const std::string& path, ByteString& certificate) {
    return check(context_.readCertificate(path, certificate), kCertNotRead, Detail::ToolkitCode);
}

int CToolkitSession::ReadDiskPriKey(const std::string& path, const ByteString& password,
                                    ByteString& key) {
    const int result =
        CLTK_MEDIA_DISK_ReadPriKey(context_, path.c_str(), password.c_str(), Into(key));
    return check(result, result == cltk::kErrKeyRead ? kKeyNotRead : kWrongPassword,
                 Detail::ToolkitCode);
}

int CToolkitSession::loadCardLibrary(const std::string& path) {
    const int result = CLTK_MEDIA_Load(context_, path.c_str(), 0);
    return check(result == cltk::kErrLibraryAlreadyLoaded ? cltk::kOk : result,
                 kCardLibraryNotLoaded, Detail::ToolkitCode);
}

int CToolkitSession::unloadLibrary() {
    return CLTK_MEDIA_Unload(context_) == cltk::kOk ? kSuccess : fail(kLibraryNotUnloaded, 1);
}

int CToolkitSession::ReadCardCert(const std::string& libraryPath, int kind, const ByteString& pin,
                                  ByteString& certificate) {
    CLTK_MEDIA_Unload(context_);
    if (const int result = loadCardLibrary(libraryPath)) {
        return result;
    }
    const int read = CLTK_MEDIA_CARD_ReadCert(context_, kind, pin.c_str(), Into(certificate));
    int result = kSuccess;
    if (read == cltk::kErrEmptyContent) {
        fail(kNoCertOnCard, read);
        result = kNoSuchPair;
    } else if (read != cltk::kOk) {
        fail(read == cltk::kErrWrongCardPin ? kWrongCardPin : kCertNotRead, read);
        result = kCertNotRead;
    }
    const int unloaded = unloadLibrary();
    return unloaded != kSuccess ? unloaded : result;
}

int CToolkitSession::ReadCardPriKey(const std::string& libraryPath, int kind, const ByteString& pin,
                                    const ByteString& password, ByteString& key) {
    if (const int result = loadCardLibrary(libraryPath)) {
        return result;
    }
    const int read =
        CLTK_MEDIA_CARD_ReadPriKey(context_, kind, pin.c_str(), password.c_str(), Into(key));
    if (read == cltk::kOk) {
        return unloadLibrary();
    }
    fail(kKeyNotRead, read);
    if (read == cltk::kErrEmptyContent && kind == cltk::kKeyManagementPair) {
        return kNoSuchPair;
    }
    return read == cltk::kErrWrongKeyPassword ? kWrongPassword : kKeyNotRead;
}

int CToolkitSession::ReadTokenCerts(const std::string& driverPath, const ByteString& pin,
                                    int caMask, std::vector<TokenCertInfo>& records) {
    records.clear();
    if (const int result =
            check(context_.loadLibrary(driverPath), kDriverNotLoaded, Detail::ToolkitCode)) {
        return result;
    }
    int result = readSlots(driverPath, pin, caMask, records);
    if (result != kSessionNotOpened && result != kNoSlotList) {
        if (const int closed = CLTK_PKCS11_CloseSession(context_)) {
            result = fail(kSessionNotClosed, closed);
        }
    }
    const int unloaded = unloadLibrary();
    return unloaded != kSuccess ? unloaded : result;
}

int CToolkitSession::readSlots(const std::string& driverPath, const ByteString& pin, int caMask,
                               std::vector<TokenCertInfo>& records) {
    std::vector<TokenSlot> slots;
    if (const int result = check(context_.listSlots(slots), kNoSlotList, Detail::ToolkitCode)) {
        return result;
    }
    for (const TokenSlot& slot : slots) {
        int count = 0;
        if (const int result = openSlot(slot, driverPath, pin, count)) {
            return result;
        }
        for (int index = 0; index < count; ++index) {
            TokenCertInfo record;
            bool selected = false;
            if (const int result = readTokenCert(index, record)) {
                return result;
            }
            if (const int result = matchIssuer(caMask, selected)) {
                return result;
            }
            if (selected) {
                records.push_back(std::move(record));
            }
        }
    }
    return kSuccess;
}

int CToolkitSession::openSlot(const TokenSlot& slot, const std::string& driverPath,
                              const ByteString& pin, int& count) {
    if (slot.failure != cltk::kOk) {
        fail(kSessionNotOpened, slot.failure);
        error_.detailMessage = slot.failureText;
        return kSessionNotOpened;
    }
    if (const int result = context_.openSession(slot, pin, driverPath)) {
        fail(result == cltk::kErrWrongTokenPin ? kWrongTokenPin : kSessionNotOpened, result);
        return kSessionNotOpened;
    }
    if (const int result = CLTK_PKCS11_GetCertCnt(context_, &count)) {
        fail(countFailureCodeOf(result), result);
        return kCertNotRead;
    }
    return kSuccess;
}

int CToolkitSession::readTokenCert(int index, TokenCertInfo& record) {
    constexpr int kSerialSize = 40;
    ByteString subject;
    int result =
        CLTK_PKCS11_GetCertInfo(context_, index, &record.kind, Into(subject), Into(record.keyId));
    if (result == cltk::kOk) {
        result = CLTK_PKCS11_ReadCert(context_, Input(record.keyId), Into(record.certificate));
    }
    if (result == cltk::kOk) {
        result = context_.loadCertificate(record.certificate);
    }
    if (result != cltk::kOk) {
        return fail(kCertNotRead, result);
    }
    record.subjectDn = subject.str();

    const auto optional = [&](int fieldResult) {
        if (fieldResult != cltk::kOk) {
            fail(kCertNotRead, 0);
        }
    };
    optional(CLTK_PKCS11_ReadRandomForVID(context_, Input(record.keyId), Into(record.random)));
    optional(context_.readText(cert_fields::kSerialNumber, kSerialSize, record.serialNumber));
    optional(context_.readValidity(record.notBefore, record.notAfter));
    return kSuccess;
}

}  // namespace keystead
