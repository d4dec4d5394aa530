#pragma once

// The smart-card storage library: reads, writes and blanks the items of the first card found.
// Each call connects, verifies the PIN and leaves the card reset.
//
// `item` is a code of platform/card/layout.h. The result is 0, one of the statuses below, or the
// code of the CardError that ended the call; `message` then receives its text (CP949).
namespace cardstorage {

constexpr int kNoCard = 0x100;
constexpr int kWrongPin = 0x101;
constexpr int kInvalidArgument = 0x102;
constexpr int kBufferTooSmall = 0x103;
constexpr int kInternalError = 0x104;
/// The card has no such item: a missing format marker, or a code that names no file.
constexpr int kNoSuchItem = 0x6A82;

/// The size of the caller's message buffer.
constexpr int kMessageSize = 512;

}  // namespace cardstorage

extern "C" {

/// `length` is the buffer's capacity going in and the item's length coming out, 0 for an empty one.
int PKI_STORAGE_Read(int item, const char* pin, unsigned char* data, int* length, char* message);
int PKI_STORAGE_Write(int item, const char* pin, const unsigned char* data, int length,
                      char* message);
int PKI_STORAGE_Delete(int item, const char* pin, char* message);
}
