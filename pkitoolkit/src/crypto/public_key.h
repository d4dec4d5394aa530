// A public key, which owns its SubjectPublicKeyInfo and is encoded as that. Bad input is
// `ASN1DecodingException` 2001, and leaves the key as it was.
#pragma once

#include "pkitoolkit/src/asn1/modules/x509.h"
#include "pkitoolkit/src/crypto/key.h"

class PKI_API PublicKey : public Key {
public:
    void getEncoded(ByteArray* out) const override { encode(out); }

    virtual void decode(const ByteArray& der) = 0;
    virtual void decodeFile(const char* path);
    virtual void encode(ByteArray* out) const;
    virtual void encodeFile(const char* path, bool overwrite) const;

    // The key's own structure.
    virtual QMPKI::SubjectPublicKeyInfo* getSubjectPublicKeyInfoPtr() { return &info_; }
    virtual void getSubjectPublicKeyInfo(EncodedBuffer* out) const;
    // Copies the structure and reads the key in it.
    virtual void setSubjectPublicKeyInfo(const QMPKI::SubjectPublicKeyInfo* info) = 0;

protected:
    using Key::Key;

    QMPKI::SubjectPublicKeyInfo info_;
    ByteArray text_;
};
