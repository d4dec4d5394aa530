// The session's reading from disks, cards and tokens.
#include "keystead/cltk/cert.h"
#include "keystead/cltk/media/card.h"
#include "keystead/cltk/media/media.h"
#include "keystead/cltk/pkcs11.h"
#include "keystead/storage/toolkit_session.h"

namespace keystead {

using namespace storage;

int CToolkitSession::ReadDiskCert(const std::string& path, ByteString& certificate) {
    return check(context_.readCertificate(path, certificate), kCertNotRead, Detail::ToolkitCode);
}

// A library that is already loaded counts as success, so a key can be read again after
// ReadCardPriKey threw and left its library in place.
int CToolkitSession::loadCardLibrary(const std::string& path) {
    const int result = context_.loadMedia(path);
    return check(result == cltk::kErrLibraryAlreadyLoaded ? cltk::kOk : result,
                 kCardLibraryNotLoaded, Detail::ToolkitCode);
}

// Serves cards and tokens alike. A failure overwrites the error record, so the cause of an earlier
// failure in the same call is then lost.
int CToolkitSession::unloadLibrary() {
    return context_.unloadLibrary() == cltk::kOk ? kSuccess : fail(kLibraryNotUnloaded, 1);
}

int CToolkitSession::ReadCardCert(const std::string& libraryPath, int kind, const ByteString& pin,
                                  ByteString& certificate) {
    // Drops a library left by an earlier call, since loadCardLibrary would otherwise accept it in
    // place of the one at this path. The result is ignored because there may be nothing to unload.
    context_.unloadLibrary();
    if (const int result = loadCardLibrary(libraryPath)) {
        return result;
    }
    const int read = context_.run(cltk::operation::kMediaCardReadCert, [&](CLTK_API_CTX& context) {
        certificate = cltk::readCardCert(context, kind, pin.c_str());
    });
    int result = kSuccess;
    // The returned code is coarser than the recorded one or differs from it: an empty card returns
    // kNoSuchPair with kNoCertOnCard in the record, and a wrong PIN returns kCertNotRead with
    // kWrongCardPin. Neither returns early, because the library must still be unloaded below.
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
    const CLTK_API_CTX* context = context_;
    // Called directly instead of through run, so that the toolkit's exception reaches the caller;
    // it also skips the unloading.
    key = cltk::readCardKey(*context, kind, pin.c_str(), password.c_str());
    return unloadLibrary();
}

// Runs in a fixed order: load the driver, read the slots, close the session, unload. A failure to
// close replaces the result of the reading, and a failure to unload replaces both.
int CToolkitSession::ReadTokenCerts(const std::string& driverPath, const ByteString& pin,
                                    int caMask, std::vector<TokenCertInfo>& records) {
    records.clear();
    if (const int result =
            check(context_.loadLibrary(driverPath), kDriverNotLoaded, Detail::ToolkitCode)) {
        return result;
    }
    int result = readSlots(driverPath, pin, caMask, records);
    // These two codes say that the reading stopped at listing the slots or opening a session, so
    // no close is tried. This is why openSlot must return kCertNotRead, not kSessionNotOpened,
    // when it fails after the opening.
    if (result != kSessionNotOpened && result != kNoSlotList) {
        if (const int closed =
                context_.run(cltk::operation::kPkcs11CloseSession, cltk::closeTokenSession)) {
            result = fail(kSessionNotClosed, closed);
        }
    }
    const int unloaded = unloadLibrary();
    return unloaded != kSuccess ? unloaded : result;
}

// Stops at the first failure in any slot and keeps the records already collected.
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
            // Depends on readTokenCert having just loaded this certificate into the context;
            // called earlier, it would not judge the issuer of this record.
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
        // Set after fail, which builds a new record and would wipe the slot's own text.
        error_.detailMessage = slot.failureText;
        return kSessionNotOpened;
    }
    if (const int result = context_.openSession(slot, pin, driverPath)) {
        fail(result == cltk::kErrWrongTokenPin ? kWrongTokenPin : kSessionNotOpened, result);
        return kSessionNotOpened;
    }
    if (const int result =
            context_.run(cltk::operation::kPkcs11GetCertCnt,
                         [&](CLTK_API_CTX& context) { count = cltk::tokenCertCount(context); })) {
        // The session is open by now, so the precise cause goes only into the record and the
        // returned code lets ReadTokenCerts close it.
        fail(countFailureCodeOf(result), result);
        return kCertNotRead;
    }
    return kSuccess;
}

// The entry gives the key id, the key id finds the certificate, and loading that certificate
// serves the field reads here and matchIssuer afterwards. Each of these steps runs only if the one
// before succeeded, and a failure in any of them rejects the record.
int CToolkitSession::readTokenCert(int index, TokenCertInfo& record) {
    constexpr int kSerialSize = 40;
    ByteString subject;
    int result = context_.run(cltk::operation::kPkcs11GetCertInfo, [&](CLTK_API_CTX& context) {
        cltk::TokenCertEntry entry = cltk::tokenCertEntry(context, index);
        record.kind = entry.kind;
        subject = std::move(entry.subjectDn);
        record.keyId = std::move(entry.keyId);
    });
    if (result == cltk::kOk) {
        result = context_.run(cltk::operation::kPkcs11ReadCert, [&](CLTK_API_CTX& context) {
            record.certificate = cltk::readTokenCert(context, record.keyId.view());
        });
    }
    if (result == cltk::kOk) {
        result = context_.loadCertificate(record.certificate);
    }
    if (result != cltk::kOk) {
        return fail(kCertNotRead, result);
    }
    record.subjectDn = subject.str();

    // From here on a failure no longer rejects the certificate: it is written to the error record
    // with detail 0, and the method still returns success. A token without a random thus yields a
    // record whose random is empty.
    const auto optional = [&](int fieldResult) {
        if (fieldResult != cltk::kOk) {
            fail(kCertNotRead, 0);
        }
    };
    optional(context_.run(cltk::operation::kPkcs11ReadRandomForVID, [&](CLTK_API_CTX& context) {
        record.random = cltk::readTokenRandom(context, record.keyId.view());
    }));
    optional(context_.readText(cert_fields::kSerialNumber, kSerialSize, record.serialNumber));
    optional(context_.readValidity(record.notBefore, record.notAfter));
    return kSuccess;
}

}  // namespace keystead
