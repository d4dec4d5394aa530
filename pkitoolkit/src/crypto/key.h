// The root of the key classes, and the key of the symmetric ciphers. All keys wipe their secrets.
#pragma once

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/util/byte_array.h"

class PKI_API Key : public LogUtil {
public:
    // The name of the key's class.
    virtual const char* getAlgorithm() const = 0;
    virtual void getEncoded(ByteArray* out) const = 0;
    // Valid until the next call. A private key's text holds its secret numbers: never log it.
    virtual const char* toString() = 0;

protected:
    using LogUtil::LogUtil;
};

class PKI_API SecretKey : public Key {
public:
    SecretKey();
    explicit SecretKey(const ByteArray& keyBytes);

    void setKey(const ByteArray& keyBytes);

    const char* getAlgorithm() const override { return "SecretKey"; }
    void getEncoded(ByteArray* out) const override;
    const char* toString() override { return getAlgorithm(); }

private:
    platform::SecretBytes bytes_;
};
