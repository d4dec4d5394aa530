// Message digests and their factory. A failure of the cryptographic module is `HashingException`
// 2006. The names MD5, SHA1 and SHA256 are also OpenSSL's: keep the two out of one source file.
#pragma once

#include "cryptomodule/api/records.h"
#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/util/algorithm_info.h"
#include "pkitoolkit/src/util/byte_array.h"
#include "pkitoolkit/src/util/wiped.h"

class QString;

namespace QMPKI {
class X509Certificate;
}

class PKI_API MessageDigest : public LogUtil {
public:
    // The caller deletes what a factory returns.

    // "MD5", "SHA1", "SHA256", "SHA384", "SHA512" or "HAS160"; any other name is
    // `NoSuchAlgorithmException` 2007.
    [[nodiscard]] static MessageDigest* getInstance(const char* name);
    [[nodiscard]] static MessageDigest* getInstance(const QString& name);
    // Takes what `Util::getHashAlgorithm` maps; anything else is `NoSuchAlgorithmException` 2005.
    [[nodiscard]] static MessageDigest* getInstanceByOID(const char* oid);
    // The digest of the certificate's signature algorithm; one without is 2007, and null is 1007.
    [[nodiscard]] static MessageDigest* getInstance(const QMPKI::X509Certificate* certificate);
    static void _Initialize();
    static void _Finalize();

    MessageDigest(const MessageDigest&) = delete;
    MessageDigest& operator=(const MessageDigest&) = delete;

    // A new object of the same class, without the running state.
    [[nodiscard]] virtual MessageDigest* clone() const = 0;

    virtual const char* getAlgorithm() const { return algorithm_.name; }
    virtual const char* getOID() const { return algorithm_.oid; }
    virtual int getDigestLength() const { return length_; }
    virtual int getDataLength() const { return length_; }
    virtual unsigned int getRawAlgorithmID() const;

    // In one call, apart from the running state. Empty data is refused.
    virtual void digest(const ByteArray& data, ByteArray* out) const;
    virtual void digest(const unsigned char* data, int length, ByteArray* out) const;

    virtual void update(const ByteArray& data);
    virtual void update(const unsigned char* data, int length);
    // The middle argument is not read.
    virtual void update(const unsigned char* data, int, int length);
    virtual void update(unsigned char byte);
    // Ends the running digest. Another needs `reset` first.
    virtual void digest(ByteArray* out);
    virtual void reset();

protected:
    MessageDigest(AlgorithmType type, int length);

private:
    const pki_algorithm_info& algorithm_;
    int length_;
    pkitoolkit::Wiped<HashContext> state_;
};

class PKI_API MD5 final : public MessageDigest {
public:
    MD5() : MessageDigest(kAlgMd5, 16) {}
    MessageDigest* clone() const override { return new MD5; }
};

class PKI_API SHA1 final : public MessageDigest {
public:
    SHA1() : MessageDigest(kAlgSha1, 20) {}
    MessageDigest* clone() const override { return new SHA1; }
};

class PKI_API SHA256 final : public MessageDigest {
public:
    SHA256() : MessageDigest(kAlgSha256, 32) {}
    MessageDigest* clone() const override { return new SHA256; }
};

class PKI_API SHA384 final : public MessageDigest {
public:
    SHA384() : MessageDigest(kAlgSha384, 48) {}
    MessageDigest* clone() const override { return new SHA384; }
};

class PKI_API SHA512 final : public MessageDigest {
public:
    SHA512() : MessageDigest(kAlgSha512, 64) {}
    MessageDigest* clone() const override { return new SHA512; }
};

class PKI_API HAS160 final : public MessageDigest {
public:
    HAS160() : MessageDigest(kAlgHas160, 20) {}
    MessageDigest* clone() const override { return new HAS160; }
};
