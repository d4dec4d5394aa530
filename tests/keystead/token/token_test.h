// A context with the forwarding module loaded, over an empty SoftHSM2 token.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "keystead/cltk/library_loader.h"
#include "keystead/cltk/pkcs11.h"
#include "tests/keystead/offline/toolkit.h"
#include "tests/support/soft_token.h"

namespace test::tokens {

using namespace test::offline;
using Labels = std::vector<std::string>;
using testing::IsEmpty;

inline constexpr const char* kPin = SoftToken::kPin;
// The blank at the end lets callers append further openssl arguments, as in kSigningUse + "-key
// old.pem".
inline const std::string kSigningUse = "-addext keyUsage=digitalSignature,nonRepudiation ";
inline const std::string kKmUse = "-addext keyUsage=keyEncipherment ";

// The key ID of a certificate's pair, as openssl computes it.
inline ByteString keyIdOf(ByteView certificate) {
    writeFile("id.der", certificate);
    openssl("x509 -inform DER -in id.der -pubkey -noout -out id.pub");
    // The ID is the SHA-1 of the bare RSAPublicKey, so the algorithm header that x509 -pubkey
    // writes around it has to go first.
    openssl("rsa -pubin -in id.pub -RSAPublicKey_out -outform DER -out id.rsa");
    return openssl("dgst -sha1 -binary id.rsa");
}

// `kind` is "SIGN" or "KM".
inline Labels labelsOf(const std::string& kind, ByteView keyId, bool withRandom = false) {
    const std::string hex = platform::toHex(keyId);
    Labels labels{kind + "_CERT=" + hex, kind + "_PRI_KEY=" + hex, kind + "_PUB_KEY=" + hex};
    if (withRandom) {
        // "R4VID" sorts before "SIGN", so the front keeps a signing pair in the sorted order that
        // the comparisons expect.
        labels.insert(labels.begin(), "R4VID=" + hex);
    }
    return labels;
}

inline Labels both(Labels first, const Labels& second) {
    first.insert(first.end(), second.begin(), second.end());
    std::ranges::sort(first);
    return first;
}

class Token : public Toolkit {
protected:
    Token() { ctx->hMediaLib = keystead::cltk::loadLibrary(SoftToken::driver()); }
    // Runs before the token member is destroyed, so the context lets go of the driver while the
    // token still exists.
    ~Token() override { CLTK_API_Final(&ctx); }

    // Called from SetUp(), a failure here keeps the test body from running; called from a test, it
    // does not stop that test.
    void logIn() { ASSERT_EQ(CLTK_PKCS11_OpenSession(ctx, kPin), 0) << errorText(); }

    ByteString import(ByteView certificate, ByteView key) {
        EXPECT_EQ(CLTK_PKCS11_WriteCertAndPriKey(ctx, Input(certificate), Input(key)), 0)
            << errorText();
        return keyIdOf(certificate);
    }
    ByteString import(const Holder& holder) { return import(holder.certificate, holder.key); }

    SoftToken token;
};

}  // namespace test::tokens
