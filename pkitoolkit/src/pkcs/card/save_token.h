// A storage token: a card with a signing and a key-management application, each with record files
// behind one PIN, reached through the PC/SC service. Every operation connects afresh with a card
// reset, selects the item's application, verifies the PIN and then reads, writes or blanks the
// item. Failures are `DeviceErrorException`s (codes.h, and 1009 for a missing PIN or data, an item
// that the operation does not take, and a failed blanking).
#pragma once

#include <memory>
#include <optional>

#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/util/byte_array.h"

namespace platform::card {
class Service;
class Connection;
class StorageCard;
class CardError;
enum class Application;
}  // namespace platform::card

namespace QMPKI {

// The items of a storage token.
enum SaveTokenMapType : int {
    TOKEN_SIGN_CERT = 0x10,
    TOKEN_SIGN_PRI_KEY = 0x20,
    TOKEN_SIGN_RANDOM = 0x30,
    // Present on a token that keeps the random value inside the signing key. Not removable.
    TOKEN_FORMAT_MARKER = 0x70,
    // Read only.
    TOKEN_SERIAL_NUMBER = 0xF0,
    TOKEN_SIGN_USER_INFO = 0xF1,
    TOKEN_SIGN_TYPE_INFO = 0xF2,
    TOKEN_KM_CERT = 0x40,
    TOKEN_KM_PRI_KEY = 0x50,
    TOKEN_KM_RANDOM = 0x60,
    TOKEN_KM_USER_INFO = 0xF3,
    TOKEN_KM_TYPE_INFO = 0xF4,
};

class PKI_API SaveToken : public LogUtil {
    friend class SaveTokenUtil;

public:
    SaveToken();
    // A copy takes the reader name and the last message, and starts unconnected.
    SaveToken(const SaveToken& other);
    SaveToken& operator=(const SaveToken& other);
    ~SaveToken() override;

    void getReaderName(ByteArray* out) const;
    // An empty name takes the first of the first ten readers that has a card, and keeps its name.
    void setReaderName(const ByteArray& name);

    // The serial number comes as upper-case hexadecimal text. A certificate or key that is not
    // there, or was removed, is 7512.
    void read(SaveTokenMapType item, const ByteArray& pin, ByteArray* out);
    // Refuses an item that does not fit its file before it writes anything.
    void write(SaveTokenMapType item, const ByteArray& pin, const ByteArray& data);
    // Overwrites the item's records with zeros.
    void remove(SaveTokenMapType item, const ByteArray& pin);

private:
    // Fails as `write` would for data that does not fit the item's file.
    void requireFits(SaveTokenMapType item, const ByteArray& data);
    void connectCard(const char* operation);
    // Connects, selects the application and verifies the PIN. Without an application the item
    // is one that the operation does not take.
    platform::card::StorageCard open(const char* operation,
                                     std::optional<platform::card::Application> application,
                                     const ByteArray& pin);
    void disconnect();
    [[noreturn]] void fail(const char* step, int code, const std::string& message);
    [[noreturn]] void fail(const char* step, int code, const platform::card::CardError& cause);

    ByteArray message_;
    // What the card or the service answered to the last operation that failed on it; else 0.
    unsigned long cardStatus_ = 0;
    ByteArray readerName_;
    std::unique_ptr<platform::card::Service> service_;
    std::unique_ptr<platform::card::Connection> connection_;
};

}  // namespace QMPKI
