// An IC card with the storage token's two applications, written and read as whole pairs through an
// image of both. Results are booleans with the reason in `getLastError` (for a command that the
// card answered, "OK:" and its status word alone); only construction without a reader
// (`PKIException` 7501), keys that do not open with their password and the file layer throw.
#pragma once

#include <QList>
#include <memory>
#include <span>

#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/util/byte_array.h"

namespace platform::card {
class Service;
class Connection;
}  // namespace platform::card

class PKI_API SmartCard : public LogUtil {
public:
    SmartCard();
    SmartCard(const SmartCard&) = delete;
    SmartCard& operator=(const SmartCard&) = delete;
    ~SmartCard() override;

    QList<ByteArray>* getCardReaderList() { return &readers_; }
    int getReadercount() const { return static_cast<int>(readers_.size()); }
    void getReaderName(int index, ByteArray* out) const;

    bool cardConnect(ByteArray& readerName);
    // Powers the card down.
    void cardDisconnect();
    // Returns the state: 1 no card, 2 card not in position, 3 not powered, 5 and 6 negotiation.
    unsigned long getCardStatus(ByteArray* stateText, ByteArray* atrHex);
    void getCardIssuerNumber(ByteArray* out);
    ByteArray* getLastError() { return &lastError_; }
    // The old PIN must have 8 characters.
    bool changePassword(ByteArray& oldPin, ByteArray& newPin);

    // The setters prove the password on the key first. An empty random value is taken from the
    // signing key. A part that the card cannot hold whole is refused before anything is written.
    bool setSigninfo(ByteArray& pin, ByteArray& userInfo, ByteArray& encKey, int keyLength,
                     ByteArray& password, ByteArray& cert, int certLength, ByteArray random);
    bool setSigninfoFile(ByteArray& pin, ByteArray& userInfo, ByteArray& keyPath,
                         ByteArray& password, ByteArray& certPath, ByteArray random);
    bool setKMinfo(ByteArray& pin, ByteArray& userInfo, ByteArray& encKey, int keyLength,
                   ByteArray& password, ByteArray& cert, int certLength);
    bool setKMinfoFile(ByteArray& pin, ByteArray& userInfo, ByteArray& keyPath, ByteArray& password,
                       ByteArray& certPath);

    // The random value always comes as 38 bytes. A card without a certificate leaves `cert` as it
    // was.
    bool getSigninfo(ByteArray& pin, ByteArray* encKey, ByteArray* cert, ByteArray* random);
    bool getKMinfo(ByteArray& pin, ByteArray* encKey, ByteArray* cert);
    bool getSigninfoFile(ByteArray& pin, ByteArray& keyPath, ByteArray& certPath,
                         ByteArray& randomPath);
    bool getKMinfoFile(ByteArray& pin, ByteArray& keyPath, ByteArray& certPath);

    // Blanks both pairs.
    bool clearCard(ByteArray& pin);

    // Where one application's parts lie in the images, and how it is found on the card.
    struct Pair;

private:
    static const Pair kSignPair;
    static const Pair kKmPair;

    // The response, status word included; empty after a failure of the service.
    platform::SecretBytes transmit(platform::ByteView command);
    bool succeeds(platform::ByteView command, bool moreDataCounts = false);
    bool select(std::span<const char* const> names);
    bool verify(const ByteArray& pin);
    void setTransmitData(ByteArray& userInfo, const ByteArray& type, ByteArray& encKey,
                         ByteArray& password, ByteArray& cert, ByteArray random);
    // Whether the card holds each part whole.
    bool fits(const ByteArray& userInfo, int keyLength, int certLength, const ByteArray& random);
    bool writePair(const Pair& pair, ByteArray& pin, int keyLength, int certLength);
    bool readPair(const Pair& pair, ByteArray& pin, ByteArray* encKey, ByteArray* cert);
    // A key or certificate behind its length, over whole files. Only a failing record that
    // holds the length or data fails.
    bool writeStream(const Pair& pair, int sfi, size_t offset, int records, int length);
    // False when the file holds fewer bytes than it announces; nothing announced leaves `out`.
    bool readStream(const Pair& pair, int sfi, size_t offset, int records, ByteArray* out);
    bool readInTransaction(const Pair& pair, ByteArray& pin, ByteArray* encKey, ByteArray* cert);

    ByteArray readerName_;
    platform::SecretBytes receiveImage_;
    platform::SecretBytes sendImage_;
    QList<ByteArray> readers_;
    std::unique_ptr<platform::card::Service> service_;
    std::unique_ptr<platform::card::Connection> connection_;
    ByteArray lastError_;
    int randomLength_ = 20;
};
