#include "common/hash.h"

#include "common/crypto.h"

namespace Util::Hash {

std::string Sha256Hex(std::string_view text) {
    return text.empty() ? "" : platform::toHex(crypto::Digest::digest(platform::asBytes(text)));
}

std::string Sha256HexRounds(std::string text, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        text = Sha256Hex(text);
    }
    return text;
}

std::string MakeClientKey(const std::string& browser, const std::string& referrer) {
    constexpr int kRounds = 5;
    // A connection's requests come from one page, and each of the server's threads serves its
    // connections in turn: the last key of the thread is mostly the one asked for again.
    thread_local std::string lastInput;
    thread_local std::string lastKey;
    std::string input = browser + ":" + referrer;
    if (lastKey.empty() || input != lastInput) {
        lastKey = Sha256HexRounds(input, kRounds);
        lastInput = std::move(input);
    }
    return lastKey;
}

std::string MakeModuleKey(const std::string& moduleName, const std::string& clientId) {
    // As with the client key, a thread mostly asks again for the key it made last.
    thread_local std::string lastInput;
    thread_local std::string lastKey;
    std::string input = moduleName + ":" + clientId;
    if (lastKey.empty() || input != lastInput) {
        lastKey = Sha256Hex(input);
        lastInput = std::move(input);
    }
    return lastKey;
}

}  // namespace Util::Hash
