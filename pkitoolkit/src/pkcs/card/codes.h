// The error codes of storage tokens and IC cards, beside the general ones of exceptions.h.
#pragma once

namespace pkitoolkit {

inline constexpr int kCardContextFailed = 7504;
inline constexpr int kCardReadersUnlisted = 7505;
inline constexpr int kCardNoReader = 7506;
inline constexpr int kCardReaderStatesUnknown = 7507;
inline constexpr int kCardNotConnected = 7508;
inline constexpr int kCardNotSelected = 7509;
inline constexpr int kCardPinNotVerified = 7510;
inline constexpr int kCardRecordUnreadable = 7511;
inline constexpr int kCardItemMissing = 7512;
inline constexpr int kCardItemTooLarge = 7513;
inline constexpr int kCardRecordNotWritten = 7514;
// The signing key on a storage token does not open with the password.
inline constexpr int kCardKeyNotOpened = 3029;

}  // namespace pkitoolkit
