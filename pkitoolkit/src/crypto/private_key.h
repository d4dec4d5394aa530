// A private key, encoded as a PKCS #8 PrivateKeyInfo. Beside the key it carries the random value
// of the national identity check, which travels as an attribute of that encoding. Bad input is a
// `PKIException` 2001, and leaves the key as it was.
#pragma once

#include "pkitoolkit/src/asn1/modules/fwd.h"
#include "pkitoolkit/src/crypto/key.h"

class PKI_API PrivateKey : public Key {
public:
    void getEncoded(ByteArray* out) const override { encode(out); }

    virtual void decode(const ByteArray& der) = 0;
    void decode(const unsigned char* data, int length);
    virtual void decodeFile(const char* path);
    virtual void encode(ByteArray* out) const = 0;
    // Writes the key without a password; `PBES` writes key files.
    virtual void encodeFile(const char* path, bool overwrite) const;

    // Whether the encoding carries the random value; on at first.
    void useAttribute(bool on) { useAttribute_ = on; }
    // Without a random value `out` stays as it was.
    void getRandom(ByteArray* out) const;
    void setRandom(const ByteArray& value);

    // On at first. Off makes an RSA key encode as PKCS #1; an ECDSA key ignores it.
    void setPKCS8Endode(bool on) { pkcs8_ = on; }
    bool getPKCS8Endode() const { return pkcs8_; }

    // The key algorithm of a PrivateKeyInfo.
    static void getAlgorithmOid(const ByteArray& der, OssEncOID* out);

protected:
    using Key::Key;

    // Makes the first 20 bytes of the random value the only attribute.
    void makeRandom(QMPKI::ASN1PrivateKeyInfo* info) const;
    // Without such an attribute the random value stays as it was.
    void parseRandom(const QMPKI::ASN1PrivateKeyInfo* info);
    void requireArgument(const ByteArray* argument,
                         pkitoolkit::Site site = pkitoolkit::Site::current()) const;

    platform::SecretBytes random_;
    ByteArray text_;

private:
    bool useAttribute_ = true;
    bool pkcs8_ = true;
};
