#include "agent/core/secure_channel.h"

#include <algorithm>

#include "common/base64.h"

namespace sc {
namespace {

using platform::asBytes;
using platform::ByteView;
using platform::SecretBytes;
using Failure = QMSecureChannelException;

constexpr std::size_t SC_MAX_SIZE = 256;
constexpr std::size_t SC_DROP_COUNT = 64;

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
        Json::Value answer;
        answer["data"] = ciphers_->toPage.encryptToBase64(asBytes(text));
        answer["sid"] = sid_;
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

std::shared_ptr<QMSecureChannel> SCStore::getSecureChannel(const std::string& sid) {
    const std::scoped_lock lock(mutex_);
    if (auto channel = findSecureChannel(sid)) {
        return channel;
    }
    return channels_.emplace_back(std::make_shared<QMSecureChannel>(sid, agentKey_));
}

void SCStore::clear() {
    const std::scoped_lock lock(mutex_);
    channels_.clear();
}

std::shared_ptr<QMSecureChannel> SCStore::findSecureChannel(const std::string& sid) {
    clearOldSecureChannel();
    const auto found = std::ranges::find(channels_, sid, &QMSecureChannel::getSid);
    return found != channels_.end() ? *found : nullptr;
}

void SCStore::clearOldSecureChannel() {
    if (channels_.size() > SC_MAX_SIZE) {
        channels_.erase(channels_.begin(), channels_.begin() + SC_DROP_COUNT);
    }
}

}  // namespace sc
