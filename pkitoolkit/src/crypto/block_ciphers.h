// The symmetric ciphers. All but Blowfish pad as PKCS #5 does, in every mode; RC2 always runs in
// CBC. Without an IV, AES and Blowfish draw one when they encrypt and keep it, and the others use
// the defaults below. A failure of the cryptographic module is `EncryptionException` 2003.
//
// A decryption that succeeds does not show that the key was right: check what it gives.
#pragma once

#include "pkitoolkit/src/crypto/cipher.h"

namespace pkitoolkit {

// Constants of stored formats, not secrets.
inline constexpr char kDefaultIvOf16Bytes[] = "5820139476128053";
inline constexpr char kDefaultIvOf8Bytes[] = "58201394";

struct BlockCipherTraits;

class PKI_API BlockCipher : public Cipher {
public:
    void doFinal(const ByteArray& data, ByteArray* out) override;
    void doFinal(const unsigned char* data, int length, ByteArray* out) override;
    // A part of a longer message in CBC, of whole blocks and without padding: the IV moves on, so
    // that the next `update` or the closing `doFinal` goes on where this part ends. SEED, triple
    // DES, AES and ARIA only.
    void update(platform::ByteView blocks, ByteArray* out);

protected:
    explicit BlockCipher(const BlockCipherTraits& traits);

private:
    void requireReady(platform::ByteView data) const;

    const BlockCipherTraits& traits_;
};

}  // namespace pkitoolkit

class PKI_API Aes final : public pkitoolkit::BlockCipher {
public:
    Aes();
    Cipher* clone() const override { return new Aes; }
};

class PKI_API Aria final : public pkitoolkit::BlockCipher {
public:
    Aria();
    Cipher* clone() const override { return new Aria; }
};

class PKI_API Seed final : public pkitoolkit::BlockCipher {
public:
    Seed();
    Cipher* clone() const override { return new Seed; }
};

class PKI_API TripleDES final : public pkitoolkit::BlockCipher {
public:
    TripleDES();
    Cipher* clone() const override { return new TripleDES; }
};

class PKI_API BlowFish final : public pkitoolkit::BlockCipher {
public:
    BlowFish();
    Cipher* clone() const override { return new BlowFish; }
};

class PKI_API ARCTwo40Bit final : public pkitoolkit::BlockCipher {
public:
    ARCTwo40Bit();
    Cipher* clone() const override { return new ARCTwo40Bit; }
};

class PKI_API ARCTwo128Bit final : public pkitoolkit::BlockCipher {
public:
    ARCTwo128Bit();
    Cipher* clone() const override { return new ARCTwo128Bit; }
};
