#pragma once

#include <optional>
#include <string>
#include <string_view>

// The misbehaviour asked of the practice token. The rules lie in the file that
// PRACTICE_TOKEN_RULES names, one a line, and are read at every call:
//
//   fail FUNCTION AFTER VALUE   lets AFTER calls pass, then answers one with VALUE
//   memory PUBLIC PRIVATE       the free bytes that every token reports
//   slots COUNT                 the slot list repeats its first slot COUNT times
//   pinpad PIN                  every token has a PIN pad, on which the holder types PIN
//   keytype TYPE                every key reads as one of key type TYPE (such as 0x80000010)
//   overstate FUNCTION BYTES    FUNCTION reports BYTES more than it wrote into the caller's
//                               buffers (C_GetAttributeValue, C_Encrypt, C_Decrypt, C_Sign)
//   announce BYTES              C_GetAttributeValue, asked for lengths alone, gives BYTES for
//                               every attribute that it finds
//   endless                     C_FindObjects fills every buffer with handles and never runs out
//   garble FUNCTION             FUNCTION flips a bit of the last byte that it writes (C_Encrypt,
//                               C_Decrypt, C_Sign), as a faulty token computes
//   trim FUNCTION               FUNCTION leaves out the leading zero bytes of what it writes
//                               (C_Sign), as some tokens shorten a signature
//   biometric ANSWER            a data object labelled "Person", "Corporation" or "DevAuth=.."
//                               is created holding ANSWER, as a biometric token answers
//
// The FUNCTION "write" stands for every call that changes a token's objects. A "fail" rule is
// counted down in the file and removed once it has struck, so it outlives an unloaded module.
namespace practice {

struct FreeMemory {
    unsigned long publicBytes = 0;
    unsigned long privateBytes = 0;
};

/// Counts a call of `function` and gives the return value it is to fail with, if any.
std::optional<unsigned long> injectedFailure(std::string_view function);

std::optional<FreeMemory> freeMemory();
std::optional<unsigned long> slotCount();
/// What a biometric token answers in a request object, if the tokens are biometric.
std::optional<std::string> biometricAnswer();
/// The key type that every key is to read as, if any.
std::optional<unsigned long> keyType();
/// How many bytes more than it wrote `function` reports, if it is to lie about its output.
std::optional<unsigned long> overstatement(std::string_view function);
/// The value length that C_GetAttributeValue is to announce, if it is to lie about it.
std::optional<unsigned long> announcedLength();
/// Whether `function` is to corrupt its output.
bool garbles(std::string_view function);
/// Whether `function` is to leave out the leading zero bytes of its output.
bool trims(std::string_view function);
/// Whether C_FindObjects is to find objects without end.
bool endlessSearch();
/// The PIN that the holder types on the PIN pad, if the tokens have one.
std::optional<std::string> pinPadEntry();

}  // namespace practice
