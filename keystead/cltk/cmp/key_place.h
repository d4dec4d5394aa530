// Where the keys of a CMP exchange lie, in memory or on a token. The exchanges know keys only
// through these two interfaces. An ApiError from either ends the exchange with its own code; a
// kit::Error gets the code of the step that it interrupts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keystead/kit/cmp/bodies.h"
#include "keystead/kit/cmp/environment.h"

namespace keystead::cltk {

inline constexpr std::string_view kSignType = "sign";
inline constexpr std::string_view kKmType = "km";

// One certificate with its key, as an exchange takes and returns it.
struct CmpItem {
    std::string type;        // kSignType, kKmType, or another type of the CA's.
    ByteString certificate;  // On a token: the key ID.
    ByteString key;          // A PrivateKeyInfo; on a token: empty.
};
using CmpItems = std::vector<CmpItem>;

// The first item of the type, or null.
const CmpItem* findItem(const CmpItems& items, std::string_view type);

// The signing and key-management pairs that the subscriber has, for an update or a revocation.
class HeldKeys {
public:
    virtual ~HeldKeys() = default;

    virtual kit::Certificate certificate(const CmpItem& item) = 0;
    // With SHA-1.
    virtual ByteString sign(const CmpItem& item, ByteView data) = 0;
    // Called only once the pair's successor is safely stored. A failure is only logged.
    virtual void remove(const CmpItem& item) = 0;
};

// The pairs that an issue or update has certified: fresh ones, or the held ones once more.
class NewKeys {
public:
    struct Proven {
        std::optional<kit::cmp::ProvenKey> sign;
        std::optional<kit::cmp::ProvenKey> km;
    };

    virtual ~NewKeys() = default;

    // Selects the wording of the client log.
    virtual bool onToken() const = 0;
    // Whether they are other pairs than the held ones, which are then removed.
    virtual bool areFresh() const = 0;

    // Makes, or takes up, the pairs that the CA's environment asks of the subscriber.
    virtual Proven prepare(const kit::cmp::CaEnvironment& environment) = 0;

    // The signing key, for opening a key-management key that the CA made; null on a token.
    virtual const kit::PrivateKey* decipheringKey() const = 0;

    // Joins a prepared pair with its certificate, after the confirmation; the signing pair first,
    // with the random value of the identity data when there is one.
    virtual CmpItem storeSign(const kit::Certificate& certificate, ByteView random) = 0;
    virtual CmpItem storeKm(const kit::Certificate& certificate) = 0;

    // After any failure from prepare() on: removes what was made, but never held pairs.
    enum class Discard { All, KmOnly };
    virtual void discard(Discard what) noexcept = 0;
};

class HeldKeysInMemory final : public HeldKeys {
public:
    // Also refuses a key that cannot be read.
    kit::Certificate certificate(const CmpItem& item) override;
    ByteString sign(const CmpItem& item, ByteView data) override;
    void remove(const CmpItem&) override {}
};

class NewKeysInMemory final : public NewKeys {
public:
    NewKeysInMemory() = default;
    // Keeps the keys of the items in place of making new ones.
    explicit NewKeysInMemory(CmpItems kept) : kept_(std::move(kept)) {}

    bool onToken() const override { return false; }
    bool areFresh() const override { return !kept_; }
    Proven prepare(const kit::cmp::CaEnvironment& environment) override;
    const kit::PrivateKey* decipheringKey() const override { return sign_ ? &*sign_ : nullptr; }
    CmpItem storeSign(const kit::Certificate& certificate, ByteView random) override;
    CmpItem storeKm(const kit::Certificate& certificate) override;
    void discard(Discard) noexcept override {}

private:
    std::optional<kit::PrivateKey> keptKey(std::string_view type) const;

    std::optional<CmpItems> kept_;
    std::optional<kit::PrivateKey> sign_;
    std::optional<kit::PrivateKey> km_;
};

// A new pair in memory. Throws kit::Error for parameters that the kit cannot meet.
kit::PrivateKey generateKey(const kit::cmp::KeyParameters& parameters);

}  // namespace keystead::cltk
