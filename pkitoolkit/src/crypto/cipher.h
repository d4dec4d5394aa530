// The base of the ciphers, and their factory. A cipher gets its mode from the factory, its
// direction and key from `init`, and then runs one whole message in each `doFinal`.
#pragma once

#include "pkitoolkit/src/crypto/key.h"

class QString;

enum CIPHER_MODE : int { kDirectionNotSet = -1, ENCRYPT_MODE = 16, DECRYPT_MODE = 32 };

enum CIPHER_OPERATION_MODE : int {
    OPERATION_MODE_NOT_SET = -1,
    kModeEcb,
    kModeCbc,
    kModeOfb,
    kModeCfb,
    kModeCtr,
    kModeCfb1,
    kModeCfb8,
    kModeCfb16,
    kModeCfb32,
    kModeCfb64,
    kModePkcs15,
    kModeOaep,
};

class PKI_API Cipher : public LogUtil {
public:
    // "Algorithm/Mode/Padding", such as "SEED/CBC/PKCS5Padding" or "RSA/PKCS1_5/PKCS1Padding"; the
    // padding is required but not read. The caller deletes the result. A bad text is a plain
    // `PKIException` 1009, an unknown algorithm 2005.
    [[nodiscard]] static Cipher* getInstance(const char* transformation);
    [[nodiscard]] static Cipher* getInstance(const QString& transformation);
    static CIPHER_OPERATION_MODE getMode(const char* name);
    static void _Initialize();
    static void _Finalize();

    Cipher(const Cipher&) = delete;
    Cipher& operator=(const Cipher&) = delete;

    // A new object of the same class, not set up.
    [[nodiscard]] virtual Cipher* clone() const = 0;

    // An empty `iv`, like none, keeps the one before.
    virtual void init(CIPHER_MODE direction, const Key& key, const ByteArray& iv);
    virtual void init(CIPHER_MODE direction, const Key& key);
    // `out` may be `data`, and is only written on success.
    virtual void doFinal(const ByteArray& data, ByteArray* out) = 0;
    virtual void doFinal(const unsigned char* data, int length, ByteArray* out);

    const char* getAlgorithm() const { return name_; }
    // In bytes; -1 where there is none. A key size of 0 means that several are allowed.
    int getBlockSize() const { return blockSize_; }
    int getKeySize() const { return keySize_; }
    int getIVSize() const { return blockSize_; }
    int getRawMode() const { return static_cast<int>(mode_) | static_cast<int>(direction_); }
    void setOpMode(CIPHER_OPERATION_MODE mode) { mode_ = mode; }

protected:
    Cipher(const char* className, const char* name, int blockSize = -1, int keySize = -1);

    // `length` rounded up to whole blocks.
    int computePhysicalSize(int length) const;
    // Empty while no mode is set.
    const char* modeName() const;
    void requireOutput(const ByteArray* out,
                       pkitoolkit::Site site = pkitoolkit::Site::current()) const;

    ByteArray key_;
    ByteArray iv_;
    CIPHER_MODE direction_ = kDirectionNotSet;
    CIPHER_OPERATION_MODE mode_ = OPERATION_MODE_NOT_SET;

private:
    const char* name_;
    int blockSize_;
    int keySize_;
};
