/*
 * Stores certificate and key pairs on a smart card and reads them back over PC/SC, one pair for
 * the signing application and one for KM. A write first lays all parts out in `sendImage_` at the
 * offsets of a `Pair`, then selects the application, verifies the PIN and sends the image record
 * by record. A read follows the same order inside a transaction and gathers the records in
 * `receiveImage_` before handing them out. Commands go through `transmit`, which needs an earlier
 * successful `cardConnect` and leaves its outcome in `lastError_`. The file variants wrap the same
 * calls with loading and saving.
 */
#include "pkitoolkit/src/pkcs/card/smart_card.h"

#include <winscard.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "pkitoolkit/src/crypto/message_digest.h"
#include "pkitoolkit/src/crypto/pbes.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "pkitoolkit/src/util/file_util.h"
#include "platform/card/card_error.h"
#include "platform/card/layout.h"
#include "platform/card/pcsc.h"
#include "platform/code_page.h"
#include "platform/code_table.h"
#include "platform/format.h"

namespace {

using namespace platform::card;
using platform::ByteView;
using QMPKI::PKIException;

constinit const pkitoolkit::Logger kLog{"SmartCard"};

constexpr int kNoReader = 7501;
// Two halves of 3746 bytes, the signing pair first and the KM pair behind it. Both images have
// this size, so one set of offsets serves reading and writing.
constexpr size_t kImageSize = 7492;
constexpr size_t kPinSize = 8;
// With its two length bytes in front, the random value fills the same 40-byte record value that
// the KM pair uses for its key hash.
constexpr size_t kRandomSize = 38;
constexpr size_t kKeyHashSize = 40;
// Thirty records of 52 bytes, tag and length included. The stream itself carries less: 48 bytes in
// the first record and 50 in each of the other 29, 1498 in all, so copying whole records stays
// inside the area.
constexpr size_t kKeyArea = 1560;
constexpr size_t kUserInfoSize = 50;
constexpr size_t kTypeSize = 10;
// Behind the tag and length of a full record: the stream length in the first, then data.
constexpr size_t kRecordValue = 50;
// The 50 value bytes less the two that hold the stream length.
constexpr size_t kFirstRecordData = 48;
// The key and certificate files are written and read whole, or a 2048-bit key would not fit.
constexpr int kKeyRecords = 30;
// Forty records carry up to 48 + 39 * 50 = 1998 bytes, within the 2080 bytes that the images
// reserve for a certificate.
constexpr int kCertRecords = 40;
// Short file identifier. Shifted left by three and joined with 4, it forms the P2 byte of a record
// command, which then takes the record number from P1: 3 gives 0x1C and 4 gives 0x24.
constexpr int kKeySfi = 3;
constexpr int kCertSfi = 4;

// `select` tries the entries from left to right and stops at the first that the card accepts, so
// the order is the preference. Reading has more alternatives than writing.
const char* const kSignWriteSelects[] = {"00a4000002f300"};
const char* const kSignReadSelects[] = {"00a4000002f300", "00a4040007d4106509900030"};
const char* const kKmWriteSelects[] = {"00a4000002f400", "00a4000002e400"};
const char* const kKmReadSelects[] = {"00a4000002f400", "00a4040007d4106509900040",
                                      "00a4000002e400"};

constexpr auto kResultTexts = platform::partialCodeTable<platform::CodeText<uint32_t>>({
    {0x57, "inputData Error"},
    {0x80100001, "An internal consistency check failed."},
    {0x80100002, "The action was cancelled by an SCardCancel request."},
    {0x80100003, "The supplied handle was invalid."},
    {0x80100004, "One or more of the supplied parameters could not be properly interpreted."},
    {0x80100005, "Registry startup information is missing or invalid."},
    {0x80100006, "Not enough memory available to complete this command."},
    {0x80100007, "An internal consistency timer has expired."},
    {0x80100008, "The data buffer to receive returned data is too small for the returned data."},
    {0x80100009, "The specified reader name is not recognized."},
    {0x8010000A, "The user-specified timeout value has expired."},
    {0x8010000B, "The card cannot be accessed because of other connections outstanding."},
    {0x8010000C,
     "The operation requires a smart card but no smart card is currently in the device."},
    {0x8010000D, "The specified card name is not recognized."},
    {0x8010000E, "The system could not dispose of the media in the requested manner."},
    {0x8010000F,
     "The requested protocols are incompatible with the protocol currently in use with the "
     "card."},
    {0x80100010, "The reader or card is not ready to accept commands."},
    {0x80100011,
     "One or more of the supplied parameters?values could not be properly interpreted."},
    {0x80100012, "The action was cancelled by the system presumably to log off or shut down."},
    {0x80100013, "An internal communications error has been detected."},
    {0x80100014, "An internal error has been detected but the source is unknown."},
    {0x80100015, "An ATR obtained from the registry is not a valid ATR string."},
    {0x80100016, "An attempt was made to end a non-existent transaction."},
    {0x80100017, "The specified reader is not currently available for use."},
    {0x80100019, "The PCI Receive buffer was too small."},
    {0x8010001A, "The reader driver does not meet minimal requirements for support."},
    {0x8010001B, "The reader driver didn't produce a unique reader name."},
    {0x8010001C, "The smart card does not meet minimal requirements for support."},
    {0x8010001D, "The Smart card resource manager is not running."},
    {0x8010001E, "The Smart card resource manager has shut down."},
    {0x80100065, "The reader cannot communicate with the card due to ATR configuration conflicts."},
    {0x80100066, "The card is not responding to a reset."},
    {0x80100067,
     "Power has been removed from the card so that further communication is not possible."},
    {0x80100068, "The card has been reset so any shared state information is invalid."},
    {0x80100069, "The card has been removed so that further communication is not possible."},
});

// Codes without an entry, such as 0x80100018, come back as "Unknown Error", so the result is a
// usable string for any code.
const char* resultText(uint32_t code) {
    return kResultTexts.textOf(code, "Unknown Error");
}

// Commands carry the PIN and key records, and answers the key records, so neither may leave a
// copy in freed memory.
platform::SecretBytes command(const char* hex, ByteView data = {}) {
    // The result of `fromHex` is used without a check, so `hex` must have an even number of valid
    // hex digits. Callers pass literals or strings formatted with `%02X`.
    const platform::Bytes header = *platform::fromHex(hex);
    platform::SecretBytes bytes;
    // Reserving the full size up front means the buffer is not moved while the data is appended.
    bytes.reserve(header.size() + data.size());
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// The PIN as the card takes it: eight bytes, cut or padded with zeros.
platform::SecretBytes pinBlock(const ByteArray& pin) {
    // The block starts out as zeros, so "1234" becomes four digits and four zero bytes, while
    // "123456789" is sent as "12345678".
    platform::SecretBytes block(kPinSize);
    std::copy_n(pin.begin(), std::min<size_t>(pin.size(), kPinSize), block.begin());
    return block;
}

}  // namespace

// Where one application's parts lie in the images, and how it is found on the card.
struct SmartCard::Pair {
    // Goes into log texts only. Code that must tell the pairs apart compares the address with
    // `kSignPair` or `kKmPair`, so a `Pair` has to be passed by reference and not copied.
    const char* name;
    std::span<const char* const> writeSelects;
    std::span<const char* const> readSelects;
    // This and the next four fields are byte offsets, valid in both `sendImage_` and
    // `receiveImage_`. The images hold the parts without the tag and length bytes of the card's
    // records.
    size_t userInfo;
    size_t type;
    size_t key;
    size_t cert;
    // Offset of the value for file 5: the random value of the signing pair or the key hash of the
    // KM pair.
    size_t last;
    // The signing application keeps the random value behind its length.
    bool lastHasLength;
};

// Each offset is the one before plus a whole file with its record headers: 0 + 52 = 52, + 12 = 64,
// + 1560 = 1624, + 2080 = 3704. The last file takes 42 bytes, so the KM pair starts at 3746. A
// changed file size shifts everything behind it in both pairs and changes `kImageSize`.
const SmartCard::Pair SmartCard::kSignPair{
    "SignInfo", kSignWriteSelects, kSignReadSelects, 0, 52, 64, 1624, 3704, true};
// The same steps from 3746 on: 3798, 3810, 5370 and 7450. Adding the 42 bytes of the last file
// gives 7492, exactly the image size.
const SmartCard::Pair SmartCard::kKmPair{
    "KMInfo", kKmWriteSelects, kKmReadSelects, 3746, 3798, 3810, 5370, 7450, false};

// A PC/SC failure does not leave the constructor as an exception. It is kept in `lastError_`, and
// the object lives on with an empty reader list. Only a listing that succeeds without finding a
// reader is reported as 7501.
SmartCard::SmartCard() : LogUtil(kLog), receiveImage_(kImageSize), sendImage_(kImageSize) {
    std::vector<std::string> names;
    try {
        service_ = std::make_unique<Service>();
        names = service_->readers();
    } catch (const CardError& error) {
        // winscard.h defines the SCARD codes as signed `LONG` values, so the code is cast to match
        // the case labels.
        switch (static_cast<LONG>(error.code())) {
            case SCARD_E_INSUFFICIENT_BUFFER:
                lastError_ = "SmartCard List Buffer Not Enough";
                break;
            case SCARD_E_READER_UNAVAILABLE:
                lastError_ = "SmartCard 리더기를 찾지 못했습니다."_ko.c_str();
                break;
            default:
                lastError_ = "SmartCard 초기화 실패"_ko.c_str();
        }
        kLog.write(pkitoolkit::LogLevel::Error,
                   platform::printfFormat("::initInstance error : %s", lastError_.c_str()));
        return;
    }
    for (const auto& name : names) {
        readers_.append(ByteArray(name.c_str()));
    }
    if (readers_.isEmpty()) {
        kLog.fail<PKIException>(kNoReader, "No reader found\n");
    }
}

SmartCard::~SmartCard() = default;

// An index out of range or a null `out` is ignored, and `out` then keeps its former content.
void SmartCard::getReaderName(int index, ByteArray* out) const {
    if (out != nullptr && index >= 0 && index < readers_.size()) {
        *out = readers_.at(index);
    }
}

// The old connection is dropped before anything else, so after a failure there is none, and later
// commands report an invalid handle. `readerName_` changes only on success.
bool SmartCard::cardConnect(ByteArray& readerName) {
    connection_.reset();
    if (service_ == nullptr) {
        lastError_ = resultText(static_cast<uint32_t>(SCARD_E_NO_SERVICE));
        return false;
    }
    try {
        // The connection is opened with `PowerDown` as its parting action. A card that loses power
        // forgets the selected application and the verified PIN, so neither may be expected to
        // carry over to the next connection.
        connection_ = std::make_unique<Connection>(*service_, std::string(readerName.text()),
                                                   Protocols::T0OrT1, Parting::PowerDown);
    } catch (const CardError& error) {
        lastError_ = resultText(error.code());
        kLog.debug("::cardConnect Fail : return false");
        return false;
    }
    readerName_ = readerName;
    return true;
}

void SmartCard::cardDisconnect() {
    connection_.reset();
    readerName_.clear();
}

// Without a connection, or when the query fails, the texts and the return value come from a
// default `CardStatus`. Only a failed query changes `lastError_`. Either output may be null.
unsigned long SmartCard::getCardStatus(ByteArray* stateText, ByteArray* atrHex) {
    CardStatus status;
    try {
        if (connection_ != nullptr) {
            status = connection_->status();
        }
    } catch (const CardError& error) {
        lastError_ = resultText(error.code());
    }
    const auto state = static_cast<unsigned long>(status.state);
    const char* text = "status Unkown";
    switch (status.state) {
        case CardState::Absent:
            text = "There is no card in the reader.";
            break;
        case CardState::Present:
            text =
                "There is a card in the reader, but it has not been moved into position for use.";
            break;
        case CardState::Swallowed:
            text = "There is a card in the reader in position for use. The card is not powered.";
            break;
        case CardState::Negotiable:
            text = "Ready for PTS";
            break;
        case CardState::Specific:
            text = "PTS has been set";
            break;
        default:
            break;
    }
    if (stateText != nullptr) {
        *stateText = text;
    }
    if (atrHex != nullptr) {
        *atrHex = platform::toHex(status.atr).c_str();
    }
    return state;
}

// Returns the answer with its two status bytes still at the end, or an empty buffer when there is
// no connection or PC/SC fails. A refusal by the card is not a failure here: `lastError_` then
// reads "OK:" followed by the status word, for example "OK:6982".
platform::SecretBytes SmartCard::transmit(ByteView apdu) {
    // Stays in place when there is no connection, so that case gets the text for an invalid
    // handle.
    uint32_t code = SCARD_E_INVALID_HANDLE;
    try {
        if (connection_ != nullptr) {
            const auto response = connection_->transmit(apdu);
            // The status word alone: the data in front of it may be a key or a random value.
            const ByteView status = ByteView(response).last(std::min<size_t>(response.size(), 2));
            lastError_ = ("OK:" + platform::toHex(status, platform::LetterCase::Upper)).c_str();
            return response;
        }
    } catch (const CardError& error) {
        code = error.code();
    }
    lastError_ = resultText(code);
    return {};
}

// Only the first status byte decides: 0x90 is success. 0x61 means that the card has more response
// bytes waiting, and it counts only where the caller asks for it, as `select` does because it
// needs none of that data.
bool SmartCard::succeeds(ByteView apdu, bool moreDataCounts) {
    const auto response = transmit(apdu);
    // Also covers the empty answer of a failed `transmit` and keeps the index below from wrapping
    // around.
    if (response.size() < 2) {
        return false;
    }
    const uint8_t sw1 = response[response.size() - 2];
    return sw1 == 0x90 || (moreDataCounts && sw1 == 0x61);
}

bool SmartCard::select(std::span<const char* const> names) {
    // `any_of` ends at the first success. This matters beyond speed, since a further select could
    // move the card away from the application just chosen.
    return std::ranges::any_of(names, [this](const char* name) {
        const bool selected = succeeds(command(name), true);
        if (!selected) {
            kLog.warn(platform::printfFormat("select %s failed", name));
        }
        return selected;
    });
}

// Applies to the application selected at the moment, so `writePair` and `readPair` call it after
// `select`.
bool SmartCard::verify(const ByteArray& pin) {
    return succeeds(command("0020000108", pinBlock(pin)));
}

void SmartCard::getCardIssuerNumber(ByteArray* out) {
    auto response = transmit(command("00ca012103"));
    // Cuts off the status word. A failed transmission, or a refusal that consists of the status
    // word alone, therefore gives an empty number.
    response.resize(response.size() >= 2 ? response.size() - 2 : 0);
    if (out != nullptr) {
        out->assign(ByteView(response));
    }
}

// Works on whatever application is selected, as it selects none itself. The old PIN must have
// exactly eight bytes, while the new one is cut or padded by `pinBlock`.
bool SmartCard::changePassword(ByteArray& oldPin, ByteArray& newPin) {
    const auto refuse = [this](const char* text) {
        // Replaces the status text left by `transmit`, so the caller sees the reason in words and
        // not the card's status word.
        lastError_ = platform::fromUtf8(text).c_str();
        kLog.write(pkitoolkit::LogLevel::Error,
                   platform::printfFormat("::changePassword error : %s", lastError_.c_str()));
        return false;
    };
    if (oldPin.size() != kPinSize) {
        return refuse("암호는 8자리입니다.");
    }
    // The change command below carries the new PIN alone, so the old one has to be proven first.
    if (!verify(oldPin)) {
        return refuse("암호가 틀렸습니다.");
    }
    if (!succeeds(command("9024010108", pinBlock(newPin)))) {
        return refuse("암호를 변경하지 못했습니다.");
    }
    return true;
}

// Runs before a part is copied or sent, so input that is too large leaves the card untouched. The
// limits concern the payload, while the message names the size of the whole file.
bool SmartCard::fits(const ByteArray& userInfo, int keyLength, int certLength,
                     const ByteArray& random) {
    const auto refuse = [this](size_t fileSize, size_t dataSize) {
        lastError_ = platform::printfFormat(
                         "데이터 크기가 파일 사이즈보다 큽니다. (FileSize=%zu, DataSize=%zu)"_ko,
                         fileSize, dataSize)
                         .c_str();
        kLog.write(pkitoolkit::LogLevel::Error,
                   platform::printfFormat("::fits %s", lastError_.c_str()));
        return false;
    };
    if (userInfo.size() > kUserInfoSize) {
        return refuse(kUserInfoFile.size, userInfo.size());
    }
    // The sign is tested before the cast, which would turn a negative length into a huge one. The
    // message shows such a length as 0.
    if (keyLength < 0 || static_cast<size_t>(keyLength) > kKeyFile.capacity()) {
        return refuse(kKeyFile.size, static_cast<size_t>(std::max(keyLength, 0)));
    }
    if (certLength < 0 || static_cast<size_t>(certLength) > kCertificateFile.capacity()) {
        return refuse(kCertificateFile.size, static_cast<size_t>(std::max(certLength, 0)));
    }
    if (random.size() > kRandomSize) {
        return refuse(kRandomFile.size, random.size());
    }
    return true;
}

// Fills one half of `sendImage_` and sends nothing. The caller must have zeroed the image, because
// bytes behind a short part are not touched here. Any type other than "SIGN" selects the KM half.
void SmartCard::setTransmitData(ByteArray& userInfo, const ByteArray& type, ByteArray& encKey,
                                ByteArray& password, ByteArray& cert, ByteArray random) {
    const bool signing = type == "SIGN";
    const Pair& pair = signing ? kSignPair : kKmPair;
    // Copies at most `area` bytes and drops the rest without notice, so a part cannot run into its
    // neighbour. The lengths have to be checked beforehand by `fits`.
    const auto place = [this](ByteView part, size_t offset, size_t area) {
        std::copy_n(part.begin(), std::min(part.size(), area), sendImage_.begin() + offset);
    };
    try {
        if (!userInfo.isEmpty()) {
            place(userInfo.view(), pair.userInfo, kUserInfoFile.size);
        }
        place(type.view(), pair.type, kTypeInfoFile.size);
        PBES pbes;
        pbes.setPassword(password);
        // Parses the encrypted key for both pairs, so a malformed one is noticed before the card
        // is written. Decryption happens only in the branch below.
        pbes.decode(encKey);
        // Without a random value from the caller, it is taken out of the signing key itself, which
        // needs the right password.
        if (signing && random.isEmpty()) {
            ByteArray plain;
            pbes.getPriKey(&plain);
            RSAPrivateKey key;
            key.decode(plain);
            key.getRandom(&random);
            randomLength_ = static_cast<int>(random.length());
        }
        place(encKey.view(), pair.key, kKeyArea);
        place(cert.view(), pair.cert, kCertificateFile.size);
        if (signing) {
            place(random.view(), pair.last, kRandomSize);
        } else {
            std::unique_ptr<MessageDigest> sha1(MessageDigest::getInstance("SHA1"));
            ByteArray digest;
            // Hashes the whole 1560-byte area with its zero padding, not just the key, so anyone
            // comparing the hash must pad the key the same way. SHA-1 gives 20 bytes, and the
            // other 20 of the 40-byte value stay zero.
            sha1->digest(sendImage_.data() + pair.key, static_cast<int>(kKeyArea), &digest);
            place(digest.view(), pair.last, kKeyHashSize);
        }
    } catch (const PKIException& failure) {
        kLog.error("::setTransmitData PKIException occured");
        // Rethrows as a plain `PKIException` with the same code. The text is passed through "%s"
        // so that a percent sign in it is not read as a format.
        throw PKIException(failure.getErrorCode(), "%s", std::string(failure.what()));
    }
}

// Sends the stream in numbered records. With a length of 1200, record 25 starts at 48 + 23 * 50 =
// 1198 and must succeed, while record 26 starts at 1248 and may fail, as on a card with fewer
// records. The first such failure ends the loop as a success.
bool SmartCard::writeStream(const Pair& pair, int sfi, size_t offset, int records, int length) {
    // Formatted twice: the doubled percent sign survives this call and takes the record number
    // later. File 3 gives "00dc%02X1C347032", and record 5 then "00dc051C347032". The tail
    // announces 52 bytes: tag 70, length 32 hex, and the 50 value bytes.
    const auto header = platform::printfFormat("00dc%%02X%02X347032", sfi << 3 | 4);
    for (int number = 1; number <= records; ++number) {
        platform::SecretBytes value(kRecordValue);
        size_t start = 0;
        if (number == 1) {
            // The length goes first, high byte in front: 1200 is stored as 04 B0. `readStream`
            // relies on this to know where the padding begins.
            value[0] = static_cast<uint8_t>(length >> 8);
            value[1] = static_cast<uint8_t>(length);
            std::copy_n(sendImage_.begin() + offset, kFirstRecordData, value.begin() + 2);
        } else {
            start = kFirstRecordData + (number - 2) * kRecordValue;
            std::copy_n(sendImage_.begin() + offset + start, kRecordValue, value.begin());
        }
        if (!succeeds(command(platform::printfFormat(header.c_str(), number).c_str(), value))) {
            // Records past the data hold nothing but padding.
            if (number == 1 || start < static_cast<size_t>(length)) {
                kLog.write(pkitoolkit::LogLevel::Error,
                           platform::printfFormat("::write%s record %d of file %d : %s", pair.name,
                                                  number, sfi, lastError_.c_str()));
                return false;
            }
            kLog.warn(platform::printfFormat("::write%s record %d of file %d : break", pair.name,
                                             number, sfi));
            break;
        }
    }
    return true;
}

// Expects a filled `sendImage_`. The steps are not undone, so a failure halfway leaves the earlier
// files already rewritten.
bool SmartCard::writePair(const Pair& pair, ByteArray& pin, int keyLength, int certLength) {
    const auto fail = [&pair, this](const char* step) {
        kLog.write(pkitoolkit::LogLevel::Error,
                   platform::printfFormat("::write%s %s %s", pair.name, step, lastError_.c_str()));
        return false;
    };
    if (!select(pair.writeSelects)) {
        return fail("select");
    }
    if (!verify(pin)) {
        return fail("pin 인증"_ko.c_str());
    }
    // A first byte of zero stands for no user information, and the record on the card then stays
    // as it is. `clearCard` takes this path too.
    if (sendImage_[pair.userInfo] != 0 &&
        !succeeds(command("00dc010c347032",
                          ByteView(sendImage_).subspan(pair.userInfo, kUserInfoSize)))) {
        return fail("user information");
    }
    if (!succeeds(command("00dc01140c700a", ByteView(sendImage_).subspan(pair.type, kTypeSize)))) {
        return fail("type information");
    }
    if (!writeStream(pair, kKeySfi, pair.key, kKeyRecords, keyLength) ||
        !writeStream(pair, kCertSfi, pair.cert, kCertRecords, certLength)) {
        return false;
    }
    // Both forms fill 40 bytes: two length bytes and 38 of random value, or the hash area alone.
    platform::SecretBytes last(kKeyHashSize);
    if (pair.lastHasLength) {
        last[0] = static_cast<uint8_t>(randomLength_ >> 8);
        last[1] = static_cast<uint8_t>(randomLength_);
        std::copy_n(sendImage_.begin() + pair.last, kRandomSize, last.begin() + 2);
    } else {
        std::copy_n(sendImage_.begin() + pair.last, kKeyHashSize, last.begin());
    }
    if (!succeeds(command("00dc012c2a7028", last))) {
        return fail("last record");
    }
    return true;
}

// Reads records until one fails or the count is reached, then decides by the announced length
// whether enough arrived. A length of 0 returns true and leaves `out` alone, so an empty file is
// not an error to the caller.
bool SmartCard::readStream(const Pair& pair, int sfi, size_t offset, int records, ByteArray* out) {
    const auto header = platform::printfFormat("00b2%%02X%02X34", sfi << 3 | 4);
    size_t length = 0;
    size_t gathered = 0;
    for (int number = 1; number <= records; ++number) {
        const auto response =
            transmit(command(platform::printfFormat(header.c_str(), number).c_str()));
        // A full answer is the record plus two status bytes. Anything shorter ends the loop and
        // leaves the judgement to the length check below.
        if (response.size() < RecordFile::kRecordSize + 2 ||
            response[response.size() - 2] != 0x90) {
            break;
        }
        const ByteView record(response.data() + RecordFile::kHeaderSize, kRecordValue);
        if (number == 1) {
            length = size_t{record[0]} << 8 | record[1];
            if (length == 0) {
                std::string text = platform::printfFormat(
                    "::read%s file %d 데이터가 없음 : break"_ko, pair.name, sfi);
                if (&pair == &kSignPair) {
                    text = sfi == kKeySfi
                               ? "::readSignInfo F303 SignPrivateKey 데이터가 없음 : break"_ko
                               : "::readSignInfo F304 SignCertData 데이터가 없음 : break"_ko;
                }
                kLog.debug(text);
                break;
            }
            std::ranges::copy(record.subspan(2), receiveImage_.begin() + offset);
            gathered = kFirstRecordData;
        } else {
            std::ranges::copy(record, receiveImage_.begin() + offset + gathered);
            gathered += kRecordValue;
        }
    }
    // With 1200 bytes announced, 25 records gather 48 + 24 * 50 = 1248 and pass, while 24 gather
    // 1198 and fail. This tells a truncated stream from one that merely has fewer padding records.
    if (length > gathered) {
        kLog.write(pkitoolkit::LogLevel::Error,
                   platform::printfFormat("::read%s file %d announces %zu bytes and holds %zu",
                                          pair.name, sfi, length, gathered));
        return false;
    }
    if (length > 0 && out != nullptr) {
        out->assign(ByteView(receiveImage_).subspan(offset, length));
    }
    return true;
}

// `encKey` and `cert` are assigned as soon as their stream is complete, so they may already be
// filled when a later step makes this return false.
bool SmartCard::readPair(const Pair& pair, ByteArray& pin, ByteArray* encKey, ByteArray* cert) {
    const auto fail = [&pair, this](const char* step) {
        kLog.write(pkitoolkit::LogLevel::Error,
                   platform::printfFormat("::read%s %s : %s", pair.name, step, lastError_.c_str()));
        return false;
    };
    if (!select(pair.readSelects)) {
        if (&pair == &kKmPair) {
            kLog.error("::readKMInfo 정상 데이타가 아니면..(E맵도 아니면..) : return false"_ko);
        }
        return fail("select");
    }
    if (!verify(pin)) {
        return fail("verify");
    }
    // Copies the record's bytes behind the first `skip`.
    const auto readRecord = [this](const char* apdu, size_t size, size_t skip, size_t offset) {
        const auto response = transmit(command(apdu));
        // The exact size is demanded because the copy below takes `size - skip` bytes from the
        // answer without a further check.
        if (response.size() < size + 2 || response[response.size() - 2] != 0x90) {
            return false;
        }
        std::copy_n(response.begin() + skip, size - skip, receiveImage_.begin() + offset);
        return true;
    };
    const size_t header = RecordFile::kHeaderSize;
    if (!readRecord("00b2010c34", kUserInfoFile.size, header, pair.userInfo) ||
        !readRecord("00b201140c", kTypeInfoFile.size, header, pair.type)) {
        return fail("user or type information");
    }
    if (!readStream(pair, kKeySfi, pair.key, kKeyRecords, encKey) ||
        !readStream(pair, kCertSfi, pair.cert, kCertRecords, cert)) {
        return false;
    }
    // The random value with its length in front, or the key hash.
    const size_t lengthSize = pair.lastHasLength ? RecordFile::kLengthSize : 0;
    // Of the 42-byte record, the signing pair skips tag, length and the two length bytes, which
    // leaves 38. The KM pair skips only the first two and gets 40.
    if (!readRecord("00b2012c2a", kRandomFile.size, header + lengthSize, pair.last)) {
        if (&pair == &kSignPair) {
            kLog.error("::readSignInfo F305 SignNonce 데이터가 없음 : return false"_ko);
        }
        return fail("file 5");
    }
    return true;
}

bool SmartCard::setSigninfo(ByteArray& pin, ByteArray& userInfo, ByteArray& encKey, int keyLength,
                            ByteArray& password, ByteArray& cert, int certLength,
                            ByteArray random) {
    // Clears the remains of an earlier call, which would otherwise go to the card as padding
    // behind shorter data and, for the KM pair, enter the key hash.
    std::ranges::fill(sendImage_, 0);
    if (!fits(userInfo, keyLength, certLength, random)) {
        return false;
    }
    // `keyLength` and `certLength` are not compared with the arrays. They are written to the card
    // as the stream lengths, so they must match `encKey` and `cert`.
    setTransmitData(userInfo, ByteArray("SIGN"), encKey, password, cert, random);
    return writePair(kSignPair, pin, keyLength, certLength);
}

bool SmartCard::setKMinfo(ByteArray& pin, ByteArray& userInfo, ByteArray& encKey, int keyLength,
                          ByteArray& password, ByteArray& cert, int certLength) {
    std::ranges::fill(sendImage_, 0);
    if (!fits(userInfo, keyLength, certLength, ByteArray())) {
        return false;
    }
    setTransmitData(userInfo, ByteArray("KM"), encKey, password, cert, ByteArray());
    return writePair(kKmPair, pin, keyLength, certLength);
}

namespace {

// Runs `body`, and passes a failure of the file layer on as a plain toolkit exception.
template <class Body>
bool withFiles(const char* operation, Body body) {
    // A result of false passes through unchanged. Exceptions from the key handling in
    // `setTransmitData` also arrive here and keep their code and text.
    try {
        return body();
    } catch (const PKIException& failure) {
        kLog.error(platform::printfFormat("::%s PKIException occured", operation));
        throw PKIException(failure.getErrorCode(), "%s", std::string(failure.what()));
    }
}

ByteArray loaded(const ByteArray& path) {
    ByteArray bytes;
    FileUtil::load(path.c_str(), &bytes);
    return bytes;
}

}  // namespace

bool SmartCard::setSigninfoFile(ByteArray& pin, ByteArray& userInfo, ByteArray& keyPath,
                                ByteArray& password, ByteArray& certPath, ByteArray random) {
    return withFiles("setSigninfoFile", [&] {
        ByteArray key = loaded(keyPath);
        ByteArray cert = loaded(certPath);
        return setSigninfo(pin, userInfo, key, static_cast<int>(key.length()), password, cert,
                           static_cast<int>(cert.length()), random);
    });
}

bool SmartCard::setKMinfoFile(ByteArray& pin, ByteArray& userInfo, ByteArray& keyPath,
                              ByteArray& password, ByteArray& certPath) {
    return withFiles("setKMinfoFile", [&] {
        ByteArray key = loaded(keyPath);
        ByteArray cert = loaded(certPath);
        return setKMinfo(pin, userInfo, key, static_cast<int>(key.length()), password, cert,
                         static_cast<int>(cert.length()));
    });
}

bool SmartCard::readInTransaction(const Pair& pair, ByteArray& pin, ByteArray* encKey,
                                  ByteArray* cert) {
    const std::string operation =
        std::string("get") + (&pair == &kSignPair ? "Signinfo" : "KMinfo");
    if (connection_ == nullptr) {
        kLog.error(platform::printfFormat(
            "::%s 현재 접속된 카드의 핸들이 할당되지 않았습니다. : return false"_ko, operation));
        return false;
    }
    bool read = false;
    try {
        // Holds the card for the whole select, verify and read sequence, so that another program
        // cannot select a different application in between. It ends with this block, before the
        // result is logged.
        const Transaction transaction(*connection_);
        read = readPair(pair, pin, encKey, cert);
    } catch (const CardError& error) {
        lastError_ = resultText(error.code());
    }
    if (!read) {
        kLog.error(platform::printfFormat(
            "::%s 카드에서 버퍼로 %s 정보를 읽어오지 못했습니다. : return false"_ko, operation,
            &pair == &kSignPair ? "Sign" : "KM"));
    }
    return read;
}

// `random` receives the full 38 bytes of its field, not the length stored on the card, so a
// shorter value comes with the bytes behind it. It is set only after the whole pair was read.
bool SmartCard::getSigninfo(ByteArray& pin, ByteArray* encKey, ByteArray* cert, ByteArray* random) {
    if (!readInTransaction(kSignPair, pin, encKey, cert)) {
        return false;
    }
    if (random != nullptr) {
        random->assign(ByteView(receiveImage_).subspan(kSignPair.last, kRandomSize));
    }
    return true;
}

bool SmartCard::getKMinfo(ByteArray& pin, ByteArray* encKey, ByteArray* cert) {
    return readInTransaction(kKmPair, pin, encKey, cert);
}

bool SmartCard::getSigninfoFile(ByteArray& pin, ByteArray& keyPath, ByteArray& certPath,
                                ByteArray& randomPath) {
    return withFiles("getSigninfoFile", [&] {
        ByteArray key;
        ByteArray cert;
        ByteArray random;
        // Nothing is saved unless the complete pair was read. The files are then written one after
        // the other, so a failure on a later one leaves the earlier ones in place.
        if (!getSigninfo(pin, &key, &cert, &random)) {
            kLog.error(
                "::getSigninfoFile 파일에서 Sign 정보를 읽어오는데 실패하였습니다. : return false"_ko);
            return false;
        }
        FileUtil::save(keyPath.c_str(), key, true);
        FileUtil::save(certPath.c_str(), cert, true);
        FileUtil::save(randomPath.c_str(), random, true);
        return true;
    });
}

bool SmartCard::getKMinfoFile(ByteArray& pin, ByteArray& keyPath, ByteArray& certPath) {
    return withFiles("getKMinfoFile", [&] {
        ByteArray key;
        ByteArray cert;
        if (!getKMinfo(pin, &key, &cert)) {
            kLog.error(
                "::getKMinfoFile 파일에서 KM 정보를 읽어오는데 실패하였습니다. : return false"_ko);
            return false;
        }
        FileUtil::save(keyPath.c_str(), key, true);
        FileUtil::save(certPath.c_str(), cert, true);
        return true;
    });
}

// Writes both pairs from an image of zeros with stream lengths of 0, which `readStream` later
// takes as empty files. Only the first record of each stream has to succeed. If the signing pair
// fails, the KM pair is not tried.
bool SmartCard::clearCard(ByteArray& pin) {
    std::ranges::fill(sendImage_, 0);
    if (!writePair(kSignPair, pin, 0, 0)) {
        kLog.error("::clearCard Sign 정보를 쓰는데 실패하였습니다. : return false"_ko);
        return false;
    }
    if (!writePair(kKmPair, pin, 0, 0)) {
        kLog.error("::clearCard KM 정보를 쓰는데 실패하였습니다.  : return false"_ko);
        return false;
    }
    return true;
}
