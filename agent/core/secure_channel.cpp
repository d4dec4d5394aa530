#include "agent/core/secure_channel.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "common/base64.h"

namespace sc {
namespace {

using platform::asBytes;
using platform::ByteView;
using platform::SecretBytes;
using Failure = QMSecureChannelException;

constexpr std::size_t SC_MAX_SIZE = 256;
constexpr std::size_t SC_DROP_COUNT = 64;
constexpr std::size_t kSiteShare = SC_MAX_SIZE / 4;  // What one site may hold before it gives way.
constexpr std::size_t kChannelSize = 1024;  // Keys, cipher contexts and the entry, without the sid.

// Pages hold the same texts, so these can never change.
constexpr std::string_view kPageKeyLabel = "jxQM-SC-PAGE-KEY";
constexpr std::string_view kAgentKeyLabel = "jxQM-SC-HOST-KEY";
constexpr std::string_view kPageIvLabel = "jxQM-SC-PAGE-IV";
constexpr std::string_view kAgentIvLabel = "jxQM-SC-HOST-IV";
constexpr std::string_view kMacLabel = "jxQM-SC-VERIFY";

SecretBytes digestOf(ByteView first, ByteView second) {
    return crypto::Digest().update(first).update(second).final();
}

crypto::Cipher deriveCipher(ByteView master, std::string_view keyLabel, std::string_view ivLabel) {
    return {digestOf(asBytes(keyLabel), master), digestOf(asBytes(ivLabel), master), "aes-128-cbc"};
}

// An enciphered answer starts as a copy of this, which costs a fraction of adding its members one
// by one. It is only ever read, so threads share it.
Json::Value sealedShape() {
    static const Json::Value shape = [] {
        Json::Value made(Json::objectValue);
        made[Json::StaticString("data")];
        made[Json::StaticString("sid")];
        return made;
    }();
    return shape;
}

}  // namespace

Json::Value QMSecureChannel::init(std::string_view nonceBase64) {
    try {
        const SecretBytes pageNonce =
            agentKey_.decryptPrivakeKey(Util::Base64::DecodeBytes(nonceBase64));
        if (pageNonce.empty()) {
            throw Failure(Failure::kBadNonce, "decrypt nonce fail");
        }
        const SecretBytes agentNonce = crypto::randomBytes32();
        const SecretBytes master = digestOf(pageNonce, agentNonce);
        Ciphers ciphers{deriveCipher(master, kPageKeyLabel, kPageIvLabel),
                        deriveCipher(master, kAgentKeyLabel, kAgentIvLabel)};

        Json::Value answer;
        answer["nonce"] = Util::Base64::EncodeBytes(agentNonce);
        answer["mac"] = ciphers.toPage.encryptToBase64(digestOf(asBytes(kMacLabel), pageNonce));
        ciphers_ = std::move(ciphers);
        return answer;
    } catch (const crypto::CryptoException& error) {
        throw Failure(Failure::kCryptoFailure, error.getMessage());
    }
}

Json::Value QMSecureChannel::invoke(std::string_view text) const {
    if (!ciphers_) {
        throw Failure(Failure::kNotInited, "not inited");
    }
    try {
        Json::Value answer = sealedShape();
        answer[Json::StaticString("data")] = ciphers_->toPage.encryptToBase64(asBytes(text));
        answer[Json::StaticString("sid")] = sid_;
        return answer;
    } catch (const crypto::CryptoException& error) {
        throw Failure(Failure::kCryptoFailure, error.getMessage());
    }
}

Json::Value QMSecureChannel::invoke(std::string&& text) const {
    if (!ciphers_) {
        throw Failure(Failure::kNotInited, "not inited");
    }
    try {
        std::string sealed;
        {
            SecretBytes cipherText = ciphers_->toPage.encrypt(asBytes(text));
            std::string().swap(text);
            sealed = Util::Base64::EncodeBytes(cipherText);
        }
        Json::Value answer = sealedShape();
        answer[Json::StaticString("data")] = sealed;
        std::string().swap(sealed);
        answer[Json::StaticString("sid")] = sid_;
        return answer;
    } catch (const crypto::CryptoException& error) {
        throw Failure(Failure::kCryptoFailure, error.getMessage());
    }
}

SecretBytes QMSecureChannel::decrypt(std::string_view base64) const {
    try {
        return ciphers_ ? ciphers_->fromPage.decryptFromBase64(base64) : SecretBytes();
    } catch (const crypto::CryptoException&) {
        return {};
    }
}

std::shared_ptr<QMSecureChannel> SCStore::getSecureChannel(const std::string& sid,
                                                           const std::string& site) {
    const std::scoped_lock lock(mutex_);
    if (auto channel = findSecureChannel(sid)) {
        return channel;
    }
    auto share = agent::memoryBudget().reserve(kChannelSize + sid.size() + site.size());
    return channels_
        .emplace_back(std::make_shared<QMSecureChannel>(sid, agentKey_), site, std::move(share))
        .channel;
}

void SCStore::clear() {
    const std::scoped_lock lock(mutex_);
    channels_.clear();
}

// Each use moves a channel to the back.
std::shared_ptr<QMSecureChannel> SCStore::findSecureChannel(const std::string& sid) {
    clearOldSecureChannel();
    const auto found = std::ranges::find(
        channels_, sid, [](const Entry& entry) -> const auto& { return entry.channel->getSid(); });
    if (found == channels_.end()) {
        return nullptr;
    }
    Entry entry = std::move(*found);
    entry.reused = true;
    channels_.erase(found);
    channels_.push_back(std::move(entry));
    return channels_.back().channel;
}

void SCStore::clearOldSecureChannel() {
    if (channels_.size() <= SC_MAX_SIZE) {
        return;
    }
    std::map<std::string_view, std::size_t> held;
    for (const Entry& entry : channels_) {
        ++held[entry.site];
    }
    std::vector<bool> dropped(channels_.size());
    // A site past its share loses its least recently used channel. Otherwise a channel that no
    // request has used since the one that made it goes first, then one of the site that holds the
    // most, the least recently used of them: sites that flood with new sids, from one site or
    // many, drop their own, and not those that a page is using.
    for (std::size_t drop = 0; drop < SC_DROP_COUNT; ++drop) {
        const auto& [most, count] =
            *std::ranges::max_element(held, {}, &decltype(held)::value_type::second);
        const bool pastShare = count > kSiteShare;
        const auto rank = [&](std::size_t index) {
            const Entry& entry = channels_[index];
            return std::tuple(pastShare && entry.site != most, entry.reused,
                              SC_MAX_SIZE + 1 - held[entry.site], index);
        };
        std::optional<std::size_t> victim;
        for (std::size_t index = 0; index < channels_.size(); ++index) {
            if (!dropped[index] && (!victim || rank(index) < rank(*victim))) {
                victim = index;
            }
        }
        dropped[*victim] = true;
        --held[channels_[*victim].site];
    }
    std::deque<Entry> kept;
    for (std::size_t index = 0; index < channels_.size(); ++index) {
        if (!dropped[index]) {
            kept.push_back(std::move(channels_[index]));
        }
    }
    channels_.swap(kept);
}

}  // namespace sc
