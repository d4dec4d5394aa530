/*
 * Turns file and PIN operations into APDUs for the borrowed channel; exchange strips the status
 * word from a response or throws it as CardError. Reading feeds records to an ItemReader until the
 * item's length is reached; writing puts the length before the item, cuts both into TLV records
 * and updates or appends these. Record commands name a file within the current application, so
 * select comes first, and verifyPin before whatever the card protects. The state kept between
 * calls is whether the last successful selection went by application identifier.
 */
#include "platform/card/storage_card.h"

#include <openssl/asn1.h>
#include <openssl/err.h>

#include <algorithm>
#include <array>
#include <optional>

#include "platform/card/card_error.h"
#include "platform/code_page.h"
#include "platform/format.h"

namespace platform::card {
namespace {

enum Instruction : uint8_t {
    kVerify = 0x20,
    kSelect = 0xA4,
    kReadRecord = 0xB2,
    kGetData = 0xCA,
    kUpdateRecord = 0xDC,
    kAppendRecord = 0xE2,
};

constexpr uint8_t kByFileId = 0x00;
constexpr uint8_t kByAid = 0x04;
constexpr uint8_t kRecordNumberInP1 = 0x04;
constexpr uint8_t kMoreDataAvailable = 0x61;
constexpr uint8_t kRecordTag = 0x70;
constexpr size_t kPinSize = 8;
constexpr size_t kSerialNumberSize = 8;

struct ApplicationName {
    std::array<uint8_t, 2> fileId;
    std::array<uint8_t, 7> aid;
};
constexpr ApplicationName kSigning{{0xF3, 0x00}, {0xD4, 0x10, 0x65, 0x09, 0x90, 0x00, 0x30}};
constexpr ApplicationName kKeyManagement{{0xF4, 0x00}, {0xD4, 0x10, 0x65, 0x09, 0x90, 0x00, 0x40}};

// Builds a short APDU: class 0 from the zeroed buffer, instruction, P1, P2, one length byte, then
// the data. The length byte counts the data sent or, for a command without data, the bytes
// expected back. It holds at most 255, which the 52-byte records stay well below.
SecretBytes makeCommand(Instruction instruction, size_t p1, size_t p2, size_t length,
                        ByteView data = {}) {
    SecretBytes command(5 + data.size());
    command[1] = instruction;
    command[2] = static_cast<uint8_t>(p1);
    command[3] = static_cast<uint8_t>(p2);
    command[4] = static_cast<uint8_t>(length);
    std::ranges::copy(data, command.begin() + 5);
    return command;
}

// The short file identifier sits in the upper five bits of P2, and the lower three say how P1 is
// meant. Reading a record of file 3 by number thus gives 0x18 | 0x04 = 0x1C.
size_t fileReference(RecordFile file) {
    return size_t{file.sfi} << 3;
}

size_t bigEndian16(ByteView bytes) {
    return size_t{bytes[0]} << 8 | bytes[1];
}

// The size of the DER SEQUENCE that `bytes` begin with, if they do and its length takes at most
// two bytes; the SEQUENCE itself may not have come whole yet.
std::optional<size_t> derSize(ByteView bytes) {
    constexpr std::ptrdiff_t kLongestHeader = 4;
    if (bytes.size() < 4 || bytes[0] != 0x30) {
        return std::nullopt;
    }
    const unsigned char* start = bytes.data();
    const unsigned char* content = start;
    long length = 0;
    int tag = 0;
    int tagClass = 0;
    // A SEQUENCE that runs past the bytes at hand is expected here: the error that the codec
    // queues for it is not left for later code to find.
    ERR_set_mark();
    const int form =
        ASN1_get_object(&content, &length, &tag, &tagClass, static_cast<long>(bytes.size()));
    ERR_pop_to_mark();
    const std::ptrdiff_t header = content - start;
    constexpr int kIndefinite = 0x01;
    // The codec leaves `content` where it was when it cannot parse the header, hence the test for
    // 0. Four bytes cover tag, 0x82 and two length bytes: 30 82 03 10 gives 4 + 784 = 788. An
    // indefinite length tells no size, so it counts as unknown.
    if (header == 0 || header > kLongestHeader || (form & kIndefinite) != 0) {
        return std::nullopt;
    }
    return static_cast<size_t>(header) + static_cast<size_t>(length);
}

// Gathers an item from its records.
class ItemReader {
public:
    void add(ByteView record) {
        // The first record decides for the whole file whether records carry a TLV header, so
        // records must arrive in order from number 1.
        if (first_) {
            tagged_ = record.size() >= 4 && record[0] == kRecordTag;
        }
        // In a file of bare DER, a record may begin with 0x70 by chance.
        if (tagged_ && record.size() >= RecordFile::kHeaderSize && record[0] == kRecordTag) {
            record = record.subspan(RecordFile::kHeaderSize);
        }
        // The two length bytes come once, at the start of the first record's value. With 70 32 01
        // F4 the item has 500 bytes: 48 follow in this record, nine more records bring 498, and
        // the eleventh completes it.
        if (tagged_ && first_) {
            announcedSize_ = bigEndian16(record);
            record = record.subspan(RecordFile::kLengthSize);
        }
        first_ = false;
        data_.insert(data_.end(), record.begin(), record.end());
    }

    // An announced length of zero counts as none. A blanked file therefore has no known size, as
    // zeros do not begin a SEQUENCE either, and it is read to its end.
    std::optional<size_t> size() const {
        return announcedSize_ > 0 ? announcedSize_ : derSize(data_);
    }
    bool isComplete() const { return size() && data_.size() >= *size(); }

    SecretBytes take() {
        // Without a known size, all gathered bytes are the item. Otherwise the padding of the last
        // record is cut off, and too few bytes are a failure. The data is moved out, so this works
        // once per reader.
        const size_t itemSize = size().value_or(data_.size());
        if (itemSize > data_.size()) {
            throw TruncatedItem(itemSize);
        }
        data_.resize(itemSize);
        return std::move(data_);
    }

private:
    SecretBytes data_;
    size_t announcedSize_ = 0;
    bool first_ = true;
    bool tagged_ = false;
};

[[noreturn]] void throwTooLarge(RecordFile file, size_t size) {
    throw CardError(
        kDataTooLarge,
        printfFormat("데이터 크기가 파일 사이즈보다 큽니다. (FileSize=%zu, DataSize=%zu)"_ko,
                     file.size, size));
}

}  // namespace

TruncatedItem::TruncatedItem(size_t announcedSize)
    : CardError(kMalformedFile,
                printfFormat("파일의 데이터가 기록된 길이(%zu)보다 짧습니다."_ko, announcedSize)),
      announcedSize_(announcedSize) {}

SecretBytes StorageCard::exchange(ByteView command) {
    SecretBytes response = channel_.transmit(command);
    // The status word is the last two bytes, so a shorter response cannot be judged and must not
    // reach last(2).
    if (response.size() < 2) {
        throw CardError::fromStep("processMessage", kNoStatusWord,
                                  "스마트카드 시스템 오류(STATUS FLAG 없음)"_ko);
    }
    const auto status = static_cast<uint16_t>(bigEndian16(ByteView(response).last(2)));
    if (status != kSuccess && status >> 8 != kMoreDataAvailable) {
        throw CardError::fromStatusWord(status);
    }
    response.resize(response.size() - 2);
    return response;
}

void StorageCard::select(Application application) {
    const auto& name = application == Application::Signing ? kSigning : kKeyManagement;
    // Any CardError from the first attempt leads to the second, whose own failure reaches the
    // caller.
    try {
        selectByName(kByFileId, name.fileId);
    } catch (const CardError&) {
        selectByName(kByAid, name.aid);
    }
}

void StorageCard::selectByName(uint8_t method, ByteView name) {
    exchange(makeCommand(kSelect, method, 0, name.size(), name));
    // Reached after a successful exchange alone, so a refused selection leaves the flag as it was.
    // serialNumber chooses its P2 by it.
    selectedByAid_ = method == kByAid;
}

void StorageCard::verifyPin(std::string_view pin) {
    // The block starts zeroed, so a shorter PIN is padded: "1234" is sent as 31 32 33 34 00 00 00
    // 00. Cutting longer ones to eight bytes keeps the copy inside the block.
    SecretBytes block(kPinSize);
    std::ranges::copy(pin.substr(0, kPinSize), block.begin());
    exchange(makeCommand(kVerify, 0, 1, block.size(), block));
}

Bytes StorageCard::serialNumber() {
    const auto command = makeCommand(kGetData, 1, selectedByAid_ ? 0x11 : 0x05, kSerialNumberSize);
    // Only the second answer to this command counts.
    channel_.transmit(command);
    const auto serial = exchange(command);
    return {serial.begin(), serial.end()};
}

SecretBytes StorageCard::readRecord(RecordFile file, size_t number) {
    return exchange(makeCommand(kReadRecord, number, fileReference(file) | kRecordNumberInP1,
                                file.recordSize(number)));
}

SecretBytes StorageCard::read(RecordFile file) {
    ItemReader item;
    for (size_t number = 1; number <= file.recordCount() && !item.isComplete(); ++number) {
        try {
            item.add(readRecord(file, number));
        } catch (const CardError& error) {
            // A file may have fewer records than it has room for.
            if (error.code() != kRecordNotFound || number == 1) {
                throw;
            }
            break;
        }
    }
    return item.take();
}

void StorageCard::requireFits(RecordFile file, size_t itemSize) {
    // For the key file of 1560 bytes, 30 records lose 60 bytes to headers and 2 to the length, so
    // 1498 remain for the item.
    if (itemSize > file.capacity()) {
        throwTooLarge(file, itemSize);
    }
}

void StorageCard::write(RecordFile file, ByteView item) {
    requireFits(file, item.size());
    SecretBytes values(RecordFile::kLengthSize + item.size());
    // High byte first, as ItemReader expects it: 500 becomes 01 F4. The size has passed
    // requireFits, so it fits in two bytes.
    values[0] = static_cast<uint8_t>(item.size() >> 8);
    values[1] = static_cast<uint8_t>(item.size());
    std::ranges::copy(item, values.begin() + RecordFile::kLengthSize);
    writeValues(file, values);
}

void StorageCard::blank(RecordFile file) {
    // Zeros fill the value field of every record, the length bytes included, so nothing of an old
    // item remains.
    writeValues(file, Bytes(file.valueSize()));
}

void StorageCard::writeValues(RecordFile file, ByteView values) {
    // Also keeps the loop within recordCount(): beyond the last record, recordSize can be zero,
    // leaving no room for the header.
    if (values.size() > file.valueSize()) {
        throwTooLarge(file, values.size());
    }
    bool appending = false;
    for (size_t number = 1; !values.empty(); ++number) {
        SecretBytes record(file.recordSize(number));
        record[0] = kRecordTag;
        record[1] = static_cast<uint8_t>(record.size() - RecordFile::kHeaderSize);
        const auto part = values.first(std::min<size_t>(record[1], values.size()));
        std::ranges::copy(part, record.begin() + RecordFile::kHeaderSize);
        values = values.subspan(part.size());

        // Once one record is missing, the later ones are missing too and are appended without
        // trying an update. Going up from record 1 gives appended records their right numbers.
        appending = appending || !updateRecord(file, number, record);
        if (appending) {
            exchange(makeCommand(kAppendRecord, 0, fileReference(file), record.size(), record));
        }
    }
}

bool StorageCard::updateRecord(RecordFile file, size_t number, ByteView record) {
    try {
        exchange(makeCommand(kUpdateRecord, number, fileReference(file) | kRecordNumberInP1,
                             record.size(), record));
        return true;
    } catch (const CardError& error) {
        // Just the missing record is an answer for writeValues; other refusals, such as a PIN not
        // verified, must stop the write.
        if (error.code() != kRecordNotFound) {
            throw;
        }
        return false;
    }
}

}  // namespace platform::card
