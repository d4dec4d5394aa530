#pragma GCC visibility push(default)
#include "components/cardstorage/card_storage.h"
#pragma GCC visibility pop

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/card/pcsc.h"
#include "platform/card/storage_card.h"

namespace cardstorage {
namespace {

using platform::ByteView;
using platform::SecretBytes;
using namespace platform::card;

void require(bool condition) {
    if (!condition) {
        throw CardError(kInvalidArgument, "An argument is missing.");
    }
}

std::unique_ptr<Connection> connectFirstCard(const Service& service) {
    CardError failure(kNoCard, "No card is inserted.");
    for (const auto& reader : service.readers()) {
        try {
            auto connection = std::make_unique<Connection>(service, reader, Protocols::T0OrT1);
            connection->reset();
            return connection;
        } catch (const CardError& error) {
            if (!error.isCardAbsent()) {
                failure = error;
            }
        }
    }
    throw CardError(failure);
}

void verifyPin(StorageCard& card, const char* pin) {
    try {
        card.verifyPin(pin);
    } catch (const CardError& error) {
        throw error.isWrongPin() ? CardError(kWrongPin, error.what()) : error;
    }
}

template <typename Operation>
void withItem(int item, const char* pin, Operation operation) {
    require(pin != nullptr && *pin != '\0');
    // The card holds one pair of each kind: a code with a storage index must not reach it.
    const auto place = findItem(item);
    if (!place) {
        throw CardError::fromStatusWord(kFileNotFound);
    }
    const Service service;
    const auto connection = connectFirstCard(service);
    const Transaction transaction(*connection);
    StorageCard card(*connection);
    card.select(place->application);
    verifyPin(card, pin);
    operation(card, place->file);
}

// The marker fills its one record and has no length in front.
SecretBytes readMarker(StorageCard& card) {
    const auto record = card.readRecord(kMarkerFile, 1);
    const auto value = ByteView(record).last(std::min(record.size(), kMarkerFile.valueSize()));
    return {value.begin(), value.end()};
}

SecretBytes readItem(StorageCard& card, RecordFile file) {
    const bool isMarker = file.sfi == kMarkerFile.sfi;
    try {
        auto item = isMarker ? readMarker(card) : card.read(file);
        const bool isBlank = std::ranges::all_of(item, [](uint8_t byte) { return byte == 0; });
        return isBlank ? SecretBytes() : item;
    } catch (const CardError& error) {
        if (error.code() != kRecordNotFound) {
            throw;
        }
        if (isMarker) {
            throw CardError::fromStatusWord(kFileNotFound);
        }
        return {};
    }
}

int report(int status, const char* text, char* message) {
    if (message != nullptr) {
        std::snprintf(message, kMessageSize, "%s", text);
    }
    return status;
}

template <typename Body>
int guarded(char* message, Body body) {
    try {
        body();
        return report(0, "", message);
    } catch (const CardError& error) {
        // A card may answer the status word 00 00, which must not pass for success.
        const int status = error.code() == 0 ? kInternalError : static_cast<int>(error.code());
        return report(error.isCardAbsent() ? kNoCard : status, error.what(), message);
    } catch (const std::exception& error) {
        return report(kInternalError, error.what(), message);
    }
}

}  // namespace
}  // namespace cardstorage

using namespace cardstorage;

int PKI_STORAGE_Read(int item, const char* pin, unsigned char* data, int* length, char* message) {
    return guarded(message, [&] {
        require(data != nullptr && length != nullptr && *length >= 0);
        withItem(item, pin, [&](StorageCard& card, RecordFile file) {
            const auto bytes = readItem(card, file);
            if (bytes.size() > static_cast<size_t>(*length)) {
                throw CardError(kBufferTooSmall, "The item does not fit the buffer.");
            }
            std::ranges::copy(bytes, data);
            *length = static_cast<int>(bytes.size());
        });
    });
}

int PKI_STORAGE_Write(int item, const char* pin, const unsigned char* data, int length,
                      char* message) {
    return guarded(message, [&] {
        require(data != nullptr && length > 0);
        const ByteView bytes(data, static_cast<size_t>(length));
        withItem(item, pin, [&](StorageCard& card, RecordFile file) {
            if (item == kMarkerItem) {
                card.writeValues(file, bytes);
            } else {
                card.write(file, bytes);
            }
        });
    });
}

int PKI_STORAGE_Delete(int item, const char* pin, char* message) {
    return guarded(message, [&] {
        withItem(item, pin, [](StorageCard& card, RecordFile file) { card.blank(file); });
    });
}
