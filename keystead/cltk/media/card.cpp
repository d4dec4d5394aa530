/*
 * Stores certificates and private keys in numbered items on a smart card. Each call opens the card
 * library with the PIN for one purpose, lets Place turn the caller's kind into item codes, and
 * checks the card's reply. A signing key's identity random has two homes: on a card with an
 * identification record it stays inside the protected key, on others it lies in an item of its
 * own. Reading, writing and deleting a key must agree on this, or a key would meet the wrong
 * random. The flat functions at the end check pointers and pass on to the C++ ones.
 */
#include "keystead/cltk/media/card.h"

#include <algorithm>
#include <array>

#include "keystead/cltk/key_steps.h"
#include "keystead/cltk/media/card_library.h"
#include "keystead/kit/identity.h"
#include "platform/settings.h"

using namespace keystead;
using namespace keystead::cltk;

namespace {

constexpr int kRandomItem = 0x30;
constexpr int kIdentificationItem = 0x70;
constexpr std::array<uint8_t, 4> kIdentification = {0, 0, 0, 1};

constexpr size_t kPairItemSize = 2048;
constexpr size_t kRandomSize = 128;
constexpr size_t kIdentificationSize = 10;

struct PairItems {
    int kind;
    int certificate;
    int key;
};

// The item codes of each kind of pair, before the storage index is added. The last two kinds have
// items for certificate and key, but mayHoldRandom excludes them from the handling of the random.
constexpr PairItems kPairItems[] = {
    {kSigningPair, 0x10, 0x20},
    {kKeyManagementPair, 0x40, 0x50},
    {16, 0x01, 0x02},
    {32, 0x04, 0x05},
};

// The storage codes that a caller's kind stands for.
class Place {
public:
    // The low byte names the pair and the rest the storage index. Kind 0x3020 is pair 32 at index
    // 0x3000, so its certificate is item 0x3004, its key 0x3005 and its random 0x3030.
    explicit Place(int kind) : pair_(kind & 0xFF), index_(storageIndex(kind)) {}

    bool isSigning() const { return pair_ == kSigningPair; }
    bool mayHoldRandom() const { return isSigning() || pair_ == kKeyManagementPair; }
    bool hasIndex() const { return index_ != 0; }

    int certificate() const {
        return index_ | items("지원되지 않는 인증서 종류입니다."_ko).certificate;
    }
    int key() const { return index_ | items("지원되지 않는 개인키 종류입니다."_ko).key; }
    // Depends on the index alone, as identification() does: all pairs of one index share these
    // items. Neither checks the pair, which only certificate() and key() do.
    int random() const { return index_ | kRandomItem; }
    int identification() const { return index_ | kIdentificationItem; }

private:
    static int storageIndex(int kind) {
        constexpr int kStep = 0x1000;
        constexpr int kLast = 0xB000;
        // The division drops the low byte. Only 0x1000 to 0xB000 in steps of 0x1000 count as an
        // index; 0x3120 gives 0x3100, which is no such step, and is treated as having none. The
        // low twelve bits of an index are thus zero and never collide with an item code when the
        // two are combined.
        const int high = kind / 0x100 * 0x100;
        return high > 0 && high <= kLast && high % kStep == 0 ? high : 0;
    }

    const PairItems& items(const std::string& refusal) const {
        const auto* found = std::ranges::find(kPairItems, pair_, &PairItems::kind);
        if (found == std::end(kPairItems)) {
            throw ApiError(kErrUnsupportedKind, refusal);
        }
        return *found;
    }

    int pair_;
    int index_;
};

// For the flat functions, whose PIN may be null: it has to be refused before it is turned into a
// string_view, which cannot be made from null.
const char* requirePin(const char* pin) {
    requireText(pin, "핀 번호를 지정해 주세요."_ko);
    return pin;
}

// The card library takes the PIN as a C text.
ByteString requirePin(std::string_view pin) {
    if (pin.empty()) {
        throw ApiError(kErrBadArgument, "핀 번호를 지정해 주세요."_ko);
    }
    // The copy ends in the terminator that a string_view does not promise.
    return ByteString(pin);
}

ByteView requireData(ByteView data, const std::string& request) {
    if (data.empty()) {
        throw ApiError(kErrBadArgument, request);
    }
    return data;
}

// A slot may exist and still hold nothing. DER certificates and key files start with the SEQUENCE
// tag 0x30, so a leading zero byte cannot belong to one.
bool isEmptySlot(const ByteString& content) {
    return content.empty() || content[0] == 0;
}

bool hasIdentification(const CardLibrary& card, const Place& place) {
    const auto reply = card.read(place.identification(), kIdentificationSize);
    // Only a missing record means "no". Any other failure is thrown, so that a read error is not
    // mistaken for a card of the other kind.
    if (reply.isMissing()) {
        return false;
    }
    reply.check(kErrCardIdentityRead);
    return true;
}

ByteString readStoredKey(const CardLibrary& card, int item) {
    const auto reply = card.read(item, kPairItemSize);
    reply.check(kErrKeyRead, "개인키를 읽는데 실패하였습니다."_ko);
    return reply.data;
}

std::optional<ByteString> readSeparateRandom(const CardLibrary& card, const Place& place) {
    const auto reply = card.read(place.random(), kRandomSize);
    // At an indexed place the random is optional. Without an index a missing item counts as a read
    // failure.
    if (reply.isMissing() && place.hasIndex()) {
        return std::nullopt;
    }
    reply.check(kErrCardRandomRead);
    // An item of zero bytes counts as unset, and so does an empty reply, for which all_of is true.
    if (std::ranges::all_of(reply.data, [](uint8_t byte) { return byte == 0; })) {
        return std::nullopt;
    }
    return reply.data;
}

kit::PrivateKey withoutRandom(const kit::PrivateKey& key) {
    return key.withoutAttribute(kit::oids::kRandomNumber);
}

void writeStoredKey(const CardLibrary& card, int item, ByteView content) {
    card.write(item, content).check(kErrKeyWrite, "개인키를 저장하는데 실패하였습니다."_ko);
}

// The programs that use cards without an identification record know SEED only in its older form.
ByteString protectForPlainCard(const kit::PrivateKey& key, std::string_view password,
                               kit::Cipher cipher) {
    constexpr int64_t kIterations = 1024;
    if (cipher != kit::Cipher::Seed) {
        return protectKey(key, password, cipher);
    }
    return protectKey(
        key, password,
        kit::KeyProtection{std::string(kit::oids::kSeedCbcWithSha1), kIterations, {}, {}});
}

void writeProtectedKey(const CardLibrary& card, const Place& place, int cipherNumber,
                       std::string_view password, ByteView encoding) {
    // Asked for first because it refuses an unsupported pair; the identification item would be
    // read without that check.
    const int item = place.key();
    const bool keepsRandomInKey = hasIdentification(card, place);
    const kit::Cipher cipher = keyCipherByNumber(cipherNumber);
    const kit::PrivateKey key = decodeKey(encoding);
    // Taken out before anything is written, so that a key whose random cannot be read leaves the
    // card unchanged.
    const auto random = plainStep(kErrBadPrivateKey, [&] {
        return place.mayHoldRandom() ? kit::identityRandom(key) : std::nullopt;
    });
    writeStoredKey(card, item,
                   keepsRandomInKey
                       ? protectKey(key, password, cipher)
                       : protectForPlainCard(random ? withoutRandom(key) : key, password, cipher));
    // The random and the identification record are shared by the pairs of an index and go with the
    // signing key, so writing another pair's key must leave them alone.
    if (!place.isSigning()) {
        return;
    }
    if (keepsRandomInKey) {
        // The card has the record already, so a failure here loses nothing.
        static_cast<void>(card.write(place.identification(), kIdentification));
    } else if (random) {
        card.write(place.random(), *random).check(kErrCardRandomWrite);
    } else {
        // The new key has no random, and one left from an earlier key would be joined to it at the
        // next read.
        card.remove(place.random()).check(kErrCardRandomDelete);
    }
}

}  // namespace

ByteString cltk::uncheckedDeletionPassword() {
    return platform::Settings::forUser().text("card", "uncheckedDeletionPassword",
                                              "hcenwyiqybnuasb");
}

int CLTK_MEDIA_CARD_CheckCardIDInfo(CLTK_API_CTX* ctx, int nKind, const char* pszPIN,
                                    CLTK_BINSTR* pIdentificationInfo) {
    return apiCall(ctx, __func__, [&] {
        const char* pin = requirePin(pszPIN);
        requireOutput(pIdentificationInfo, "pIdentificationInfo");
        const CardLibrary card(*ctx, pin, CardLibrary::kRead);
        const auto reply = card.read(Place(nKind).identification(), kIdentificationSize);
        // The code matters only if the read failed; a card without the record is told apart from
        // one that could not be read.
        reply.check(reply.isMissing() ? kErrCardFileNotFound : kErrCardIdentityRead);
        setOutput(pIdentificationInfo, reply.data, "pIdentificationInfo");
    });
}

ByteString cltk::readCardCert(const CLTK_API_CTX& ctx, int kind, std::string_view pin) {
    const ByteString text = requirePin(pin);
    const CardLibrary card(ctx, text.c_str(), CardLibrary::kRead);
    const auto reply = card.read(Place(kind).certificate(), kPairItemSize);
    reply.check(kErrCertificateRead, "인증서를 읽는데 실패하였습니다."_ko);
    if (isEmptySlot(reply.data)) {
        throw ApiError(kErrEmptyContent, "해당 인증서 내용이 비어있습니다."_ko);
    }
    return reply.data;
}

void cltk::writeCardCert(const CLTK_API_CTX& ctx, int kind, std::string_view pin,
                         ByteView certificate) {
    const ByteString text = requirePin(pin);
    requireData(certificate, "인증서를 지정해 주세요."_ko);
    const CardLibrary card(ctx, text.c_str(), CardLibrary::kWrite);
    card.write(Place(kind).certificate(), certificate)
        .check(kErrCertificateWrite, "인증서를 저장하는데 실패하였습니다."_ko);
}

void cltk::deleteCardCert(const CLTK_API_CTX& ctx, int kind, std::string_view pin) {
    const ByteString text = requirePin(pin);
    const CardLibrary card(ctx, text.c_str(), CardLibrary::kDelete);
    card.remove(Place(kind).certificate())
        .check(kErrCertificateDelete, "인증서를 지우는데 실패하였습니다."_ko);
}

ByteString cltk::readCardKey(const CLTK_API_CTX& ctx, int kind, std::string_view pin,
                             std::string_view password) {
    const ByteString text = requirePin(pin);
    const CardLibrary card(ctx, text.c_str(), CardLibrary::kRead);
    const Place place(kind);
    const int item = place.key();
    // Decides where the random is to be found. It is fetched separately only if the key does not
    // contain it, the place is a signing one, and a password will open the key; the protected form
    // is returned without it.
    const bool keepsRandomInKey = hasIdentification(card, place);
    ByteString stored = readStoredKey(card, item);
    const auto random = !keepsRandomInKey && place.isSigning() && !password.empty()
                            ? readSeparateRandom(card, place)
                            : std::nullopt;
    if (isEmptySlot(stored)) {
        throw ApiError(kErrEmptyContent, "해당 개인키 내용이 비어있습니다."_ko);
    }
    // Without a password the caller gets the stored bytes as they are, normally still protected.
    if (password.empty()) {
        return stored;
    }
    const kit::PrivateKey opened = openKey(stored, password).key;
    // Puts the separate random back into the key, so that callers get the same form from both
    // kinds of card.
    const kit::PrivateKey key = plainStep(kErrBadPrivateKey, [&] {
        return random ? kit::withIdentityRandom(opened, *random) : opened;
    });
    return ByteString(key.encoding());
}

void cltk::writeCardKey(const CLTK_API_CTX& ctx, int kind, int cipher, std::string_view pin,
                        std::string_view password, ByteView key) {
    const ByteString text = requirePin(pin);
    requireData(key, "개인키를 지정해 주세요."_ko);
    const CardLibrary card(ctx, text.c_str(), CardLibrary::kWrite);
    // Without a password the bytes are stored as given: they are not decoded, the cipher number is
    // ignored, and the random and identification items stay as they are.
    if (!password.empty()) {
        writeProtectedKey(card, Place(kind), cipher, password, key);
    } else {
        writeStoredKey(card, Place(kind).key(), key);
    }
}

void cltk::deleteCardKey(const CLTK_API_CTX& ctx, int kind, std::string_view pin,
                         std::string_view password) {
    const ByteString text = requirePin(pin);
    const CardLibrary card(ctx, text.c_str(), CardLibrary::kDelete);
    const Place place(kind);
    // Refuses an unsupported pair before any item is read or removed.
    const int item = place.key();
    if (!password.empty() && ByteString(password) != uncheckedDeletionPassword()) {
        const ByteString stored = readStoredKey(card, item);
        if (isEmptySlot(stored)) {
            return;
        }
        // The opened key is dropped. What counts is the exception for a wrong password, which ends
        // the call before anything is removed.
        openKey(stored, password);
    }
    card.remove(item).check(kErrKeyDelete, "개인키를 지우는데 실패하였습니다."_ko);
    if (place.isSigning()) {
        // A random left behind would pass for that of the next key. Not every card has one.
        static_cast<void>(card.remove(place.random()));
    }
}

int CLTK_MEDIA_CARD_ReadCert(CLTK_API_CTX* ctx, int nKind, const char* pszPIN, CLTK_BINSTR* pCert) {
    return apiCall(ctx, __func__, [&] {
        // PIN and output are checked before the card is opened, so a call that could not deliver
        // its result does not reach it.
        const char* pin = requirePin(pszPIN);
        requireOutput(pCert, "pCert");
        setOutput(pCert, readCardCert(*ctx, nKind, pin).view(), "pCert");
    });
}

int CLTK_MEDIA_CARD_WriteCert(CLTK_API_CTX* ctx, int nKind, const char* pszPIN,
                              const CLTK_BINSTR* pCert) {
    return apiCall(ctx, __func__,
                   [&] { writeCardCert(*ctx, nKind, requirePin(pszPIN), viewOf(pCert)); });
}

int CLTK_MEDIA_CARD_DeleteCert(CLTK_API_CTX* ctx, int nKind, const char* pszPIN) {
    return apiCall(ctx, __func__, [&] { deleteCardCert(*ctx, nKind, requirePin(pszPIN)); });
}

int CLTK_MEDIA_CARD_ReadPriKey(CLTK_API_CTX* ctx, int nKind, const char* pszPIN,
                               const char* pszPasswd, CLTK_BINSTR* pPriKey) {
    return apiCall(ctx, __func__, [&] {
        const char* pin = requirePin(pszPIN);
        requireOutput(pPriKey, "pPriKey");
        // A null password is passed as an empty one, which asks for the key in its stored form.
        setOutput(pPriKey, readCardKey(*ctx, nKind, pin, pszPasswd ? pszPasswd : "").view(),
                  "pPriKey");
    });
}

int CLTK_MEDIA_CARD_WritePriKey(CLTK_API_CTX* ctx, int nKind, int nSymAlg, const char* pszPIN,
                                const char* pszPasswd, const CLTK_BINSTR* pPriKey) {
    return apiCall(ctx, __func__, [&] {
        // A null or empty password means that pPriKey is stored unchanged, so nSymAlg has an
        // effect only together with a password.
        writeCardKey(*ctx, nKind, nSymAlg, requirePin(pszPIN), pszPasswd ? pszPasswd : "",
                     viewOf(pPriKey));
    });
}

int CLTK_MEDIA_CARD_DeletePriKey(CLTK_API_CTX* ctx, int nKind, const char* pszPIN,
                                 const char* pszPasswd) {
    return apiCall(ctx, __func__, [&] {
        deleteCardKey(*ctx, nKind, requirePin(pszPIN), pszPasswd ? pszPasswd : "");
    });
}
