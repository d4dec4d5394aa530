/*
 * Carries out one item operation per card connection. `read`, `write` and `remove` check their
 * arguments, `open` connects, selects the application and verifies the PIN, and the `StorageCard`
 * it returns does the file access. Each step catches its own `CardError`, and `fail` turns it into
 * a `DeviceErrorException` with that step's code, after storing the message and the card's status
 * in the object. The service and the connection stay in members after the operation, until the
 * next one, `disconnect` or the destructor drops them.
 */
#include "pkitoolkit/src/pkcs/card/save_token.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "pkitoolkit/src/pkcs/card/codes.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "platform/bytes.h"
#include "platform/card/card_error.h"
#include "platform/card/layout.h"
#include "platform/card/pcsc.h"
#include "platform/card/storage_card.h"
#include "platform/code_page.h"
#include "platform/format.h"

namespace QMPKI {
namespace {

using namespace platform::card;
using pkitoolkit::kInvalidArgument;

constinit const pkitoolkit::Logger kLog{"SmartCard"};

constexpr size_t kMaxReaders = 10;
// Longer items would not fit the buffer that the card's data is read into.
constexpr size_t kReadBufferSize = 3104;

// Items that hold a certificate or a key, of which a blanked file holds none.
bool isPairItem(SaveTokenMapType item) {
    return item == TOKEN_SIGN_CERT || item == TOKEN_SIGN_PRI_KEY || item == TOKEN_KM_CERT ||
           item == TOKEN_KM_PRI_KEY;
}

const std::string& unsupportedItem() {
    return "지원되지 않는 데이터 타입입니다."_ko;
}

const std::string& missingPin() {
    return "스마트 카드 핀 번호를 지정해 주세요."_ko;
}

}  // namespace

SaveToken::SaveToken() : LogUtil(kLog) {}

SaveToken::SaveToken(const SaveToken& other)
    : LogUtil(other), message_(other.message_), readerName_(other.readerName_) {}

SaveToken& SaveToken::operator=(const SaveToken& other) {
    if (this != &other) {
        // Drops the connection to the old reader before the name of another one is taken over.
        disconnect();
        message_ = other.message_;
        readerName_ = other.readerName_;
    }
    return *this;
}

SaveToken::~SaveToken() {
    disconnect();
}

void SaveToken::getReaderName(ByteArray* out) const {
    if (out != nullptr) {
        *out = readerName_;
    }
}

void SaveToken::setReaderName(const ByteArray& name) {
    readerName_ = name;
}

void SaveToken::disconnect() {
    // The connection was made from the service, so it has to go first.
    connection_.reset();
    service_.reset();
}

void SaveToken::requireFits(SaveTokenMapType item, const ByteArray& data) {
    try {
        // `item` must be one that `findItem` knows, since the result is dereferenced unchecked.
        // The file and the size are enough for the test, so no connection is needed.
        StorageCard::requireFits(findItem(item)->file, data.size());
    } catch (const CardError& error) {
        fail("write(updateRecord)", pkitoolkit::kCardRecordNotWritten, error);
    }
}

void SaveToken::fail(const char* step, int code, const std::string& message) {
    message_ = message.c_str();
    // `write` leaves the line as it is, so the step stands where `record` would put a function
    // name, as in "::read(selectFile) error : ...".
    kLog.write(pkitoolkit::LogLevel::Error,
               platform::printfFormat("::%s error : %s", step, message));
    // The message goes in as an argument, so a percent sign in it is not taken for a format.
    throw DeviceErrorException(code, "%s", message);
}

void SaveToken::fail(const char* step, int code, const CardError& cause) {
    // Must be set before the call below, which throws. `SaveTokenUtil::removeAll` reads it to tell
    // an absent key-management pair from a real failure.
    cardStatus_ = cause.code();
    fail(step, code, std::string(cause.what()));
}

void SaveToken::connectCard(const char* operation) {
    disconnect();
    // Otherwise the status of an earlier failure could be taken for this operation's.
    cardStatus_ = 0;
    try {
        service_ = std::make_unique<Service>();
    } catch (const CardError& error) {
        fail(operation, pkitoolkit::kCardContextFailed, error);
    }
    // The connection is held locally until its reset has succeeded. If the reset throws,
    // `connection_` stays null, which is how the search below knows that no reader worked.
    const auto connect = [this](const std::string& reader) {
        auto connection = std::make_unique<Connection>(*service_, reader, Protocols::T0);
        connection->reset();
        connection_ = std::move(connection);
    };
    if (!readerName_.isEmpty()) {
        try {
            connect(std::string(readerName_.text()));
        } catch (const CardError& error) {
            fail(operation, pkitoolkit::kCardNotConnected, error);
        }
    } else {
        std::vector<std::string> readers;
        try {
            readers = service_->readers();
        } catch (const CardError& error) {
            fail(operation, pkitoolkit::kCardReadersUnlisted, error);
        }
        if (readers.empty()) {
            fail(operation, pkitoolkit::kCardNoReader,
                 CardError::fromStep("connectCard", 1, "연결된 IC카드 리더가 없습니다."_ko));
        }
        // With 12 readers the first ten are tried; with 3, all of them.
        readers.resize(std::min(readers.size(), kMaxReaders));
        try {
            service_->refreshStates(readers);
        } catch (const CardError& error) {
            fail(operation, pkitoolkit::kCardReaderStatesUnknown, error);
        }
        std::optional<CardError> lastFailure;
        for (const auto& reader : readers) {
            try {
                connect(reader);
                // Stored only after a successful connection. From then on operations take the
                // branch for a named reader and do not search again, even if that reader fails,
                // until `setReaderName` is given an empty name.
                readerName_ = reader.c_str();
                break;
            } catch (const CardError& error) {
                lastFailure = error;
            }
        }
        if (connection_ == nullptr) {
            // `lastFailure` holds a value here: the list was not empty, and each reader that did
            // not connect left its error. Only the last one is reported.
            fail(operation, pkitoolkit::kCardNotConnected, *lastFailure);
        }
    }
    try {
        connection_->status();
    } catch (const CardError& error) {
        fail(operation, pkitoolkit::kCardNotConnected, error);
    }
}

// The card returned is built on `connection_`, so use it before the next `connectCard` or
// `disconnect`.
StorageCard SaveToken::open(const char* operation, std::optional<Application> application,
                            const ByteArray& pin) {
    connectCard(operation);
    // Tested after connecting, so `read` reports an unreachable card before an item that it does
    // not take.
    if (!application) {
        fail(operation, kInvalidArgument, unsupportedItem());
    }
    StorageCard card(*connection_);
    try {
        card.select(*application);
    } catch (const CardError& error) {
        fail(platform::printfFormat("%s(selectFile)", operation).c_str(),
             pkitoolkit::kCardNotSelected, error);
    }
    try {
        card.verifyPin(pin.text());
    } catch (const CardError& error) {
        fail(platform::printfFormat("%s(verifyPin)", operation).c_str(),
             pkitoolkit::kCardPinNotVerified, error);
    }
    return card;
}

void SaveToken::read(SaveTokenMapType item, const ByteArray& pin, ByteArray* out) {
    if (pin.isEmpty()) {
        fail("read", kInvalidArgument, missingPin());
    }
    const auto place = findItem(item);
    // The serial number needs no file and is read through the signing application. An item without
    // a place gives no application, which makes `open` fail; past this call, `place` can be
    // dereferenced for every item but the serial number.
    auto card = open("read",
                     item == TOKEN_SERIAL_NUMBER ? Application::Signing
                     : place                     ? std::optional(place->application)
                                                 : std::nullopt,
                     pin);
    if (item == TOKEN_SERIAL_NUMBER) {
        try {
            const auto serial = card.serialNumber();
            if (out != nullptr) {
                *out = platform::toHex(serial, platform::LetterCase::Upper).c_str();
            }
        } catch (const CardError& error) {
            fail("read(getSerialNo)", pkitoolkit::kCardPinNotVerified, error);
        }
        return;
    }
    platform::SecretBytes data;
    try {
        data = card.read(place->file);
    } catch (const TruncatedItem& error) {
        // This handler stands before the one for `CardError`, which would otherwise catch the
        // truncation too. An announced size of 4000 exceeds 3104 and gives 7513, while 2000 gives
        // 7511.
        if (error.announcedSize() > kReadBufferSize) {
            fail(
                "read(readRecord)", pkitoolkit::kCardItemTooLarge,
                platform::printfFormat(
                    "획득한 데이터의 길이가 %d 입니다. pData에 할당한 메모리의 크기를 늘려주세요."_ko,
                    error.announcedSize()));
        }
        fail("read(readRecord)", pkitoolkit::kCardRecordUnreadable, error);
    } catch (const CardError& error) {
        fail("read(readRecord)", pkitoolkit::kCardRecordUnreadable, error);
    }
    // A blanked file announces no length; its zeros are no certificate or key.
    const bool isBlank = std::ranges::all_of(data, [](uint8_t byte) { return byte == 0; });
    // Empty data counts as missing for any item, but zeros only for a certificate or key; another
    // item, such as `TOKEN_SIGN_RANDOM`, is handed out as read. The code 7512 lies outside the
    // range 7504 to 7510 that `hasMarker` rethrows, so an empty marker means a token without one.
    if (data.empty() || (isPairItem(item) && isBlank)) {
        fail("read(readRecord)", pkitoolkit::kCardItemMissing, "해당 파일이 없습니다."_ko);
    }
    if (out != nullptr) {
        out->adopt(std::move(data));
    }
}

void SaveToken::write(SaveTokenMapType item, const ByteArray& pin, const ByteArray& data) {
    if (pin.isEmpty()) {
        fail("write", kInvalidArgument, missingPin());
    }
    if (data.isEmpty()) {
        fail("write", kInvalidArgument, "스마트 카드에 저장할 데이터를 지정해 주세요."_ko);
    }
    // Looked up before `open`, so an unknown item causes no card traffic.
    const auto place = findItem(item);
    if (!place) {
        fail("write", kInvalidArgument, unsupportedItem());
    }
    auto card = open("write", place->application, pin);
    try {
        card.write(place->file, data.view());
    } catch (const CardError& error) {
        fail("write(updateRecord)", pkitoolkit::kCardRecordNotWritten, error);
    }
}

void SaveToken::remove(SaveTokenMapType item, const ByteArray& pin) {
    if (pin.isEmpty()) {
        fail("remove", kInvalidArgument, missingPin());
    }
    const auto place = findItem(item);
    // Without its marker a token would be taken for the older layout, and
    // `SaveTokenUtil::readKeys` would look for the random value in an item of its own instead of
    // inside the signing key.
    if (!place || item == TOKEN_FORMAT_MARKER) {
        fail("remove", kInvalidArgument, unsupportedItem());
    }
    auto card = open("remove", place->application, pin);
    try {
        card.blank(place->file);
    } catch (const CardError& error) {
        // A failed blanking shares its code with a bad argument, so `removeAll` recognises a file
        // that is not there by `cardStatus_`, which this overload of `fail` sets.
        fail("remove(deleteRecord)", kInvalidArgument, error);
    }
}

}  // namespace QMPKI
