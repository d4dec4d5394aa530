// RSA signatures, as PKCS #1 v1.5 or as PSS. Signing needs the public key too. Each `sign` and
// `verify` forgets the keys and the data.
#pragma once

#include "pkitoolkit/src/crypto/signature.h"

class PKI_API RSASignature final : public Signature {
public:
    RSASignature() : Signature("RSASignature", "RSA", kSignaturePkcs15) {}

    Signature* clone() const override { return new RSASignature; }

    void sign(ByteArray* out) override;
    using Signature::verify;
    [[nodiscard]] bool verify(const ByteArray* signature) override;

private:
    void clear();
};
