// Generators of symmetric keys and IVs, and their factory. Sizes are in bytes. They fail as
// `SecureRandom` does.
#pragma once

#include "pkitoolkit/src/crypto/key.h"

class QString;

class PKI_API KeyGenerator : public LogUtil {
public:
    // By class name, such as "SEEDKeyGenerator"; any other name is `NoSuchAlgorithmException` 2005.
    // The caller deletes the result.
    [[nodiscard]] static KeyGenerator* getInstance(const char* name);
    [[nodiscard]] static KeyGenerator* getInstance(const QString& name);
    static void _Initialize();
    static void _Finalize();

    KeyGenerator(const KeyGenerator&) = delete;
    KeyGenerator& operator=(const KeyGenerator&) = delete;

    // A new object of the same class, with the class's sizes.
    [[nodiscard]] virtual KeyGenerator* clone() const = 0;
    const char* getAlgorithm() const { return name_; }

    // A size that cannot be generated is refused by `generateKey`, with 1009.
    virtual void init(int keySize, int ivSize);
    virtual void init(int keySize) { keySize_ = keySize; }
    virtual void generateKey(SecretKey& key, ByteArray& iv) const;
    virtual void generateKey(SecretKey& key) const;

protected:
    KeyGenerator(const char* name, int keySize, int ivSize);

    virtual ByteArray drawKey(int size) const;

private:
    const char* name_;
    int keySize_;
    int ivSize_;
};

// With odd parity, and never a weak key.
class PKI_API DESKeyGenerator final : public KeyGenerator {
public:
    DESKeyGenerator() : KeyGenerator("DESKeyGenerator", 8, 8) {}
    KeyGenerator* clone() const override { return new DESKeyGenerator; }

private:
    ByteArray drawKey(int size) const override;
};

// Always 24 bytes; with the key size 16, the third key repeats the first.
class PKI_API TripleDESKeyGenerator final : public KeyGenerator {
public:
    TripleDESKeyGenerator() : KeyGenerator("TripleDESKeyGenerator", 24, 8) {}
    KeyGenerator* clone() const override { return new TripleDESKeyGenerator; }

private:
    ByteArray drawKey(int size) const override;
};

class PKI_API SEEDKeyGenerator final : public KeyGenerator {
public:
    SEEDKeyGenerator() : KeyGenerator("SEEDKeyGenerator", 16, 16) {}
    KeyGenerator* clone() const override { return new SEEDKeyGenerator; }
};

class PKI_API AESKeyGenerator final : public KeyGenerator {
public:
    AESKeyGenerator() : KeyGenerator("AESKeyGenerator", 32, 16) {}
    KeyGenerator* clone() const override { return new AESKeyGenerator; }
};
