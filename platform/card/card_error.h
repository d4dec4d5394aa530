#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// The one failure of the smart-card layer, with a text for the user (CP949).
namespace platform::card {

/// Codes that are neither a status word nor a PC/SC result.
constexpr uint32_t kDataTooLarge = 1;
constexpr uint32_t kMalformedFile = 3;
constexpr uint32_t kNoStatusWord = 4;

/// Status words of ISO/IEC 7816-4.
constexpr uint16_t kSuccess = 0x9000;
constexpr uint16_t kFileNotFound = 0x6A82;
constexpr uint16_t kRecordNotFound = 0x6A83;

class CardError : public std::runtime_error {
public:
    CardError(uint32_t code, const std::string& text) : std::runtime_error(text), code_(code) {}

    static CardError fromStep(const char* step, uint32_t code, const std::string& text);
    static CardError fromService(const char* function, uint32_t code);
    static CardError fromStatusWord(uint16_t status);

    /// A PC/SC result (0x8010xxxx), the card's status word, or one of the small codes above.
    uint32_t code() const { return code_; }

    /// No service, no reader or no card.
    bool isCardAbsent() const;
    bool isWrongPin() const { return code_ >> 8 == 0x63; }

private:
    uint32_t code_;
};

}  // namespace platform::card
