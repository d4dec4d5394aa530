// The layer of encryption above TLS that each page opens under its session id ("sid").
// docs/page-guide.md describes the protocol. A channel is used by one thread at a time.
#pragma once

#include <json/value.h>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "agent/core/agent_key.h"
#include "agent/core/memory_budget.h"
#include "common/crypto.h"

namespace sc {

class QMSecureChannelException : public std::runtime_error {
public:
    enum Code : int { kNotInited = 1, kBadNonce = 2, kCryptoFailure = 4 };

    QMSecureChannelException(Code code, const std::string& message)
        : std::runtime_error(message), code_(code) {}

    [[nodiscard]] int getCode() const { return code_; }
    [[nodiscard]] std::string getMessage() const { return what(); }

private:
    Code code_;
};

class QMSecureChannel {
public:
    QMSecureChannel(std::string sid, AgentKey& agentKey)
        : sid_(std::move(sid)), agentKey_(agentKey) {}

    /// Derives new keys from the page's enciphered nonce and answers {"nonce", "mac"}.
    /// Throws QMSecureChannelException, and then earlier keys stay.
    Json::Value init(std::string_view nonceBase64);

    /// Enciphers a text for the page, as {"data", "sid"}. Throws QMSecureChannelException.
    [[nodiscard]] Json::Value invoke(std::string_view text) const;
    /// The same, letting the text go once it is enciphered, so that a large answer is not held
    /// three times over.
    [[nodiscard]] Json::Value invoke(std::string&& text) const;

    /// Deciphers a text from the page. Empty before init() and for a text that does not decipher.
    [[nodiscard]] platform::SecretBytes decrypt(std::string_view base64) const;

    [[nodiscard]] const std::string& getSid() const { return sid_; }

private:
    struct Ciphers {
        crypto::Cipher fromPage;
        crypto::Cipher toPage;
    };

    std::string sid_;
    AgentKey& agentKey_;
    std::optional<Ciphers> ciphers_;
};

/// The channels of all pages. Pages never close one, so when there are too many, those least
/// recently used go, taken from a site that holds more than its share, else first those that were
/// never used again, then those of sites that hold many: a site that opens channels by the
/// thousand drops its own, and many sites that open one each drop their idle ones. A channel must
/// not outlive its store.
class SCStore {
public:
    /// Never empty: an unknown sid gets a new channel, for the site that the request names (see
    /// handler::Request::getSite). Throws agent::BudgetExceeded when a new one does not fit.
    std::shared_ptr<QMSecureChannel> getSecureChannel(const std::string& sid,
                                                      const std::string& site = {});
    void clear();

private:
    struct Entry {
        std::shared_ptr<QMSecureChannel> channel;
        std::string site;
        agent::MemoryBudget::Share share;
        bool reused = false;  // Whether a request found it after the one that made it.
    };

    std::shared_ptr<QMSecureChannel> findSecureChannel(const std::string& sid);
    void clearOldSecureChannel();

    AgentKey agentKey_;
    std::mutex mutex_;
    std::deque<Entry> channels_;  // Least recently used first.
};

}  // namespace sc
