// The token as the place of a CMP exchange's keys. These borrow a wrapper that is logged in. Their
// items carry key IDs in place of certificates.
#pragma once

#include "keystead/cltk/cmp/key_place.h"
#include "keystead/cltk/pkcs11/request_keys.h"

namespace keystead::cltk::pkcs11 {

class HeldKeysOnToken final : public HeldKeys {
public:
    explicit HeldKeysOnToken(CCryptoki& token) : token_(token) {}

    kit::Certificate certificate(const CmpItem& item) override;
    ByteString sign(const CmpItem& item, ByteView data) override;
    void remove(const CmpItem& item) override;

private:
    CCryptoki& token_;
};

// Fresh pairs: the signing pair is made on the token, the key-management pair is written to it.
class NewKeysOnToken final : public NewKeys {
public:
    explicit NewKeysOnToken(CCryptoki& token) : token_(token) {}

    bool onToken() const override { return true; }
    bool areFresh() const override { return true; }
    Proven prepare(const kit::cmp::CaEnvironment& environment) override;
    const kit::PrivateKey* decipheringKey() const override { return nullptr; }
    CmpItem storeSign(const kit::Certificate& certificate, ByteView random) override;
    CmpItem storeKm(const kit::Certificate& certificate) override;
    void discard(Discard what) noexcept override;

private:
    CCryptoki& token_;
    RequestKeys keys_{.kmInMemory = true};
};

// The token's pairs stay and get new certificates.
class KeysKeptOnToken final : public NewKeys {
public:
    KeysKeptOnToken(CCryptoki& token, const CmpItems& held);

    bool onToken() const override { return true; }
    bool areFresh() const override { return false; }
    Proven prepare(const kit::cmp::CaEnvironment& environment) override;
    const kit::PrivateKey* decipheringKey() const override { return nullptr; }
    CmpItem storeSign(const kit::Certificate& certificate, ByteView random) override;
    CmpItem storeKm(const kit::Certificate& certificate) override;
    void discard(Discard) noexcept override {}

private:
    CCryptoki& token_;
    RequestKeys keys_;
};

// Pairs in memory stay, and are written to the token with their new certificates.
class KeysMovedToToken final : public NewKeys {
public:
    KeysMovedToToken(CCryptoki& token, const CmpItems& held) : token_(token), inMemory_(held) {}

    bool onToken() const override { return true; }
    bool areFresh() const override { return false; }
    Proven prepare(const kit::cmp::CaEnvironment& environment) override;
    const kit::PrivateKey* decipheringKey() const override { return nullptr; }
    CmpItem storeSign(const kit::Certificate& certificate, ByteView random) override;
    CmpItem storeKm(const kit::Certificate& certificate) override;
    void discard(Discard) noexcept override {}

private:
    CmpItem write(const CmpItem& pair);

    CCryptoki& token_;
    NewKeysInMemory inMemory_;
};

}  // namespace keystead::cltk::pkcs11
