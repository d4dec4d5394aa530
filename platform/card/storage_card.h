#pragma once

#include <string_view>

#include "platform/bytes.h"
#include "platform/card/card_error.h"
#include "platform/card/channel.h"
#include "platform/card/layout.h"
#include "platform/secret.h"

// The commands of a storage card (ISO/IEC 7816-4) and the items in its record files. It borrows
// the channel. Every operation throws CardError, with the status word when the card refuses.
namespace platform::card {

/// A file announces an item longer than its records hold.
class TruncatedItem : public CardError {
public:
    explicit TruncatedItem(size_t announcedSize);
    size_t announcedSize() const { return announcedSize_; }

private:
    size_t announcedSize_;
};

class StorageCard {
public:
    explicit StorageCard(Channel& channel) : channel_(channel) {}

    /// The response's data. 90 00 and 61 xx are success; nothing further is fetched for 61 xx.
    SecretBytes exchange(ByteView command);

    /// By file identifier or, failing that, by application identifier.
    void select(Application application);
    /// Only the first eight bytes count.
    void verifyPin(std::string_view pin);
    Bytes serialNumber();

    /// An item is stored behind its two-byte length, or by other programs as bare DER. A blanked
    /// file reads as zero bytes. An item that the card delivers only in part is a failure.
    SecretBytes read(RecordFile file);
    /// Refuses an item that does not fit before it touches the card.
    void write(RecordFile file, ByteView item);
    /// The refusal of `write`.
    static void requireFits(RecordFile file, size_t itemSize);
    void blank(RecordFile file);

    /// One record with its TLV header, if it has one.
    SecretBytes readRecord(RecordFile file, size_t number);
    /// Fills the value fields from record 1 on, as far as `values` reaches, and pads the last
    /// record with zeros. Records that the card does not have yet are appended.
    void writeValues(RecordFile file, ByteView values);

private:
    void selectByName(uint8_t method, ByteView name);
    /// False when the card has no such record.
    bool updateRecord(RecordFile file, size_t number, ByteView record);

    Channel& channel_;
    bool selectedByAid_ = false;
};

}  // namespace platform::card
