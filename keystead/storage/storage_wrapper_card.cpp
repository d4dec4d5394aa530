// The wrapper's work on the smart card. A wrong PIN ends each operation at once, because every
// further step would cost another of the card's few tries.
#include <array>

#include "keystead/storage/pair_files.h"
#include "keystead/storage/storage_wrapper.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"

namespace keystead {
namespace {

using namespace storage;
using cltk::kKeyManagementPair;
using cltk::kSigningPair;

// The caller holds the returned window in a local for as long as its card work runs. A lambda
// passed to withCard therefore declares it first, ahead of any read or write.
std::unique_ptr<WaitWindow> showSaving() {
    return userInterface().showWait("저장토큰에 인증서를 저장하고 있습니다."_ko);
}

}  // namespace

// Brackets one whole card operation: load, work, unload. `work` is skipped when the library does
// not load, and kCardLibraryNotLoaded becomes the result. Do not nest calls, since the inner one
// would unload the library under the outer one.
int CStorageWrapper::withCard(const std::function<int()>& work) {
    const int result = LoadCardLib() ? work() : SetDetailError(kCardLibraryNotLoaded);
    // Unloading is tried after a failed load too. A failure here only replaces the detail, so work
    // that succeeded still returns 0.
    if (!UnloadMediaLib()) {
        SetDetailError(kLibraryNotUnloaded);
    }
    return result;
}

int CStorageWrapper::readCardCertificate(int kind, const ByteString& pin, ByteString& certificate) {
    return context_.run(cltk::operation::kMediaCardReadCert, [&](CLTK_API_CTX& context) {
        certificate = cltk::readCardCert(context, kind, pin.c_str());
    });
}

int CStorageWrapper::readCardKey(int kind, const ByteString& pin, const ByteString& password,
                                 ByteString& key) {
    return context_.run(cltk::operation::kMediaCardReadPriKey, [&](CLTK_API_CTX& context) {
        key = cltk::readCardKey(context, kind, pin.c_str(), password.c_str());
    });
}

int CStorageWrapper::writeCardKey(int kind, const ByteString& pin, const ByteString& password,
                                  ByteView key) {
    return context_.run(cltk::operation::kMediaCardWritePriKey, [&](CLTK_API_CTX& context) {
        cltk::writeCardKey(context, kind, cltk::kSeed, pin.c_str(), password.c_str(), key);
    });
}

// Both pairs are emptied first, so a failed load cannot leave an earlier pair behind. The result
// is also kept in loadResult_, because a later export of the loaded pairs has to know whether they
// are usable.
int CStorageWrapper::ReadCardCertNKeys(const ByteString& password, const ByteString& pin) {
    signing_ = {};
    km_ = {};
    loadResult_ = withCard([&] {
        // The signing key comes first because reading it tries the PIN and the password together.
        // A wrong password gets a code of its own; for other failures kKeyNotRead is the main code
        // and the toolkit code the detail.
        if (const int result = readCardKey(kSigningPair, pin, password, signing_.key)) {
            return result == cltk::kErrWrongKeyPassword ? SetDetailError(kWrongPassword)
                                                        : SetError(kKeyNotRead, result);
        }
        // The card must hold both certificates here, whereas readDiskPairs accepts a folder
        // without the second one. If the first read fails, `||` skips the second, so a wrong PIN
        // is not presented again.
        if (readCardCertificate(kSigningPair, pin, signing_.certificate) != cltk::kOk ||
            readCardCertificate(kKeyManagementPair, pin, km_.certificate) != cltk::kOk) {
            return SetDetailError(kCertNotRead);
        }
        return failingAs(readCardKey(kKeyManagementPair, pin, password, km_.key), kKeyNotRead);
    });
    return loadResult_;
}

// The card takes the certificate and the key in two separate writes, certificate first. After
// kCertNotWritten the key has not been touched; after kKeyNotWritten the new certificate is
// already on the card.
int CStorageWrapper::writeCardPair(int kind, const Pair& pair, const ByteString& pin,
                                   const ByteString& password, bool certificateOnly) {
    const int result = failingAs(context_.run(cltk::operation::kMediaCardWriteCert,
                                              [&](CLTK_API_CTX& context) {
                                                  cltk::writeCardCert(context, kind, pin.c_str(),
                                                                      pair.certificate.view());
                                              }),
                                 kCertNotWritten);
    if (result != kSuccess || certificateOnly) {
        return result;
    }
    return failingAs(writeCardKey(kind, pin, password, pair.key), kKeyNotWritten);
}

int CStorageWrapper::WriteCardCertNKey(const ByteString& password, const ByteString& pin,
                                       bool certificatesOnly) {
    return withCard([&] {
        const auto window = showSaving();
        const int result = writeCardPair(kSigningPair, signing_, pin, password, certificatesOnly);
        // The key-management pair is written only when both halves are loaded, even if just
        // certificates are wanted. With a certificate but no key in km_, the result is that of the
        // signing pair alone.
        if (result != kSuccess || km_.certificate.empty() || km_.key.empty()) {
            return result;
        }
        return writeCardPair(kKeyManagementPair, km_, pin, password, certificatesOnly);
    });
}

int CStorageWrapper::DeleteCardCert(const ByteString& password, const ByteString& pin,
                                    bool withoutPassword) {
    return withCard([&] {
        const auto window = userInterface().showWait("저장토큰의 인증서를 삭제하고 있습니다."_ko);
        return withoutPassword ? deleteCardPairsUnchecked(pin) : deleteCardPairs(password, pin);
    });
}

// Also gives kErrWrongCardPin, which is not recorded.
int CStorageWrapper::deleteCardCertificate(int kind, const ByteString& pin) {
    ByteString certificate;
    // The certificate is read only to learn whether there is one to delete. A failed read counts
    // as nothing to delete and gives kSuccess, so the caller goes on to the key; a wrong PIN is
    // the exception and must stop it.
    if (const int result = readCardCertificate(kind, pin, certificate)) {
        return result == cltk::kErrWrongCardPin ? result : kSuccess;
    }
    return failingAs(context_.run(cltk::operation::kMediaCardDeleteCert,
                                  [&](CLTK_API_CTX& context) {
                                      cltk::deleteCardCert(context, kind, pin.c_str());
                                  }),
                     kCertNotDeleted);
}

int CStorageWrapper::deleteCardKey(int kind, const ByteString& pin, const ByteString& password) {
    return failingAs(context_.run(cltk::operation::kMediaCardDeletePriKey,
                                  [&](CLTK_API_CTX& context) {
                                      cltk::deleteCardKey(context, kind, pin.c_str(),
                                                          password.c_str());
                                  }),
                     kKeyNotDeleted);
}

// Removes certificate, then key, for the signing pair and then the key-management pair, and stops
// at the first failure. If the signing key cannot be deleted, the second pair is left whole.
int CStorageWrapper::deleteCardPairsUnchecked(const ByteString& pin) {
    for (const int kind : {kSigningPair, kKeyManagementPair}) {
        if (const int result = deleteCardCertificate(kind, pin)) {
            // deleteCardCertificate hands a wrong PIN back unrecorded, so it is turned into a
            // storage code and recorded here. Its other failures have been recorded already.
            return result == cltk::kErrWrongCardPin ? SetDetailError(kKeyNotDeleted) : result;
        }
        if (const int result = deleteCardKey(kind, pin, cltk::uncheckedDeletionPassword())) {
            return result;
        }
    }
    return kSuccess;
}

// Works in two passes: both keys are read before anything is deleted. A password that opens the
// signing key but not the key-management key thus ends the call with both pairs intact.
int CStorageWrapper::deleteCardPairs(const ByteString& password, const ByteString& pin) {
    struct Slot {
        int kind;
        // What the first pass found for this key. It decides in the second pass whether the key is
        // deleted, and at the end which result the caller gets.
        int keyRead = cltk::kOk;
    };
    std::array<Slot, 2> slots = {{{kSigningPair}, {kKeyManagementPair}}};
    for (Slot& slot : slots) {
        ByteString key;
        slot.keyRead = readKeyOn(kMediaSmartCard, slot.kind, {}, pin, password, key);
        // A card may lack one of the keys, so an empty slot is not recorded as an error.
        if (slot.keyRead != cltk::kErrEmptyContent) {
            keyFailure(slot.keyRead);
        }
        if (slot.keyRead == cltk::kErrWrongKeyPassword || slot.keyRead == cltk::kErrWrongCardPin) {
            return slot.keyRead;
        }
    }
    for (const Slot& slot : slots) {
        int result = deleteCardCertificate(slot.kind, pin);
        // The certificate goes even if its key is absent or unreadable, but a key is deleted only
        // when the password has just opened it.
        if (result == kSuccess && slot.keyRead == cltk::kOk) {
            result = deleteCardKey(slot.kind, pin, password);
        }
        if (result != kSuccess) {
            return result;
        }
    }
    // An absent key yields to the other pair's result. One that could not be read is still there.
    const auto [signing, km] = slots;
    // With the signing key read (kOk) and no key-management key, the result is kOk. With neither
    // key on the card it is kErrEmptyContent, even though certificates may have been deleted.
    if (km.keyRead == cltk::kErrEmptyContent) {
        return signing.keyRead;
    }
    // If the signing key could not be read for another reason, its code wins, even when the
    // key-management key was deleted. If the signing key was deleted or absent, the other key's
    // code is returned, so an absent signing key beside a deleted second key gives kOk.
    const bool signingKeyIsGone =
        signing.keyRead == cltk::kOk || signing.keyRead == cltk::kErrEmptyContent;
    return signingKeyIsGone ? km.keyRead : signing.keyRead;
}

int CStorageWrapper::saveCardPair(const Pair& pair, const ByteString& password) {
    return noting(CertPairSave(pair.certificate, pair.key, password), kCertNotWritten);
}

// Reads into local pairs, so the loaded signing_ and km_ stay as they were. The signing pair is on
// the disk before the second pair is read; a later failure does not take it back.
int CStorageWrapper::CopyCardCertToDisk(const ByteString& password, const ByteString& pin) {
    return withCard([&]() -> int {
        Pair signing;
        if (const int result = readCardKey(kSigningPair, pin, password, signing.key)) {
            keyFailure(result);
            return result;
        }
        if (const int result = readCardCertificate(kSigningPair, pin, signing.certificate)) {
            return noting(result, kCertNotRead);
        }
        if (const int result = saveCardPair(signing, password)) {
            return result;
        }
        Pair km;
        if (const int result = readCardCertificate(kKeyManagementPair, pin, km.certificate)) {
            SetDetailError(kCertNotRead);
            // A card without a key-management certificate is complete with its signing pair, so
            // this is a success, although the detail record still says kCertNotRead.
            return result == cltk::kErrEmptyContent ? kSuccess : result;
        }
        if (const int result = readCardKey(kKeyManagementPair, pin, password, km.key)) {
            return noting(result, kKeyNotRead);
        }
        return saveCardPair(km, password);
    });
}

// The file's password opens the key and is then used for the key on the card. Both files are read
// before the card is written, so a bad file leaves that slot unchanged.
int CStorageWrapper::copyDiskPairToCard(int kind, const cltk::PairPaths& paths,
                                        const ByteString& password, const ByteString& pin) {
    Pair pair;
    if (const int result = readKey(paths.key, password, pair.key)) {
        // Only the signing key's failure goes through keyFailure. By the time the second pair is
        // copied the signing pair is already on the card, and its key failure is reported simply
        // as kKeyNotRead.
        return kind == kSigningPair ? keyFailure(result) : SetDetailError(kKeyNotRead);
    }
    if (context_.readCertificate(paths.certificate, pair.certificate) != cltk::kOk) {
        return SetDetailError(kCertNotRead);
    }
    return writeCardPair(kind, pair, pin, password, false);
}

int CStorageWrapper::CopyDiskCertToCard(const std::string& folder, const ByteString& password,
                                        const ByteString& pin) {
    return withCard([&] {
        const auto window = showSaving();
        const int result =
            copyDiskPairToCard(kSigningPair, pairWithPrefix(folder, kSigningPrefix), password, pin);
        const auto km = pairWithPrefix(folder, kKmPrefix);
        // One file of the key-management pair is enough to try the copy. A lone key file therefore
        // ends in kCertNotRead instead of being passed over; with neither file the signing pair's
        // result stands.
        if (result != kSuccess || (!fileExists(km.key) && !fileExists(km.certificate))) {
            return result;
        }
        return copyDiskPairToCard(kKeyManagementPair, km, password, pin);
    });
}

}  // namespace keystead
