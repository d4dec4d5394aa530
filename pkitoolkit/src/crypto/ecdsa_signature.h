// ECDSA signatures. `sign` and `verify` speak the raw form: r and then s, each of
// field size / 8 + 1 bytes on output, and half of the value on input. Beside it the engine keeps
// the last value as an ASN.1 structure, to convert between the raw form and DER.
#pragma once

#include "pkitoolkit/src/asn1/modules/sec1.h"
#include "pkitoolkit/src/crypto/signature.h"

// The alternative of ECDSA-Signature that the engine builds.
enum EC_SIGN_MODE : int { kSignAsTwoIntegers = 1, kSignAsPointAndInteger = 2 };

class PKI_API ECDSASignature final : public Signature {
public:
    ECDSASignature() : Signature("ECDSASignature", "ECDSA", kSignatureNoPadding) {}

    Signature* clone() const override { return new ECDSASignature; }

    // Both forget the data and keep the keys. Signing needs no public key.
    void sign(ByteArray* out) override;
    using Signature::verify;
    [[nodiscard]] bool verify(const ByteArray* signature) override;

    void setSignInfoMode(EC_SIGN_MODE mode) { signInfoMode_ = mode; }
    EC_SIGN_MODE getSignInfoMode() const { return signInfoMode_; }

    // Between the raw form and the structure. A value that is too long, or does not fit the field
    // size in bits, is `InitializationException` 2007.
    void setSign(const ByteArray* rawValue);
    void getSign(ByteArray* out, int fieldSize) const;
    // Rebuilds the structure from the last raw value.
    void fromRaw();

    // Between the structure and DER.
    void encode(ByteArray* out) const;
    void encodeFile(const char* path, bool overwrite) const;
    void decode(const ByteArray& der);
    void decode(const unsigned char* data, int length);
    // Gives the raw form, for the curve of the private key that `initSign` has set.
    void decodeFile(const char* path, ByteArray* out);

private:
    void loadRawValue(const ByteArray* rawValue);
    ByteArray rawValueOf(platform::ByteView r, platform::ByteView s, int fieldSize) const;
    [[noreturn]] void failTooLong(Site site = Site::current()) const;

    _SigECDSA value_{};
    EC_SIGN_MODE signInfoMode_ = kSignAsTwoIntegers;
    QMPKI::ECDSA_Signature structure_;
};
