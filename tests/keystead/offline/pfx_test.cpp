/*
 * Carries pairs of certificate and key through PKCS #12 files, exporting with the library and
 * importing what the library, openssl and NSS write. Exports land in `out`, while an import has
 * three outputs of its own that outlive the call. Some tests therefore preset one of these with
 * "kept" to prove that an import leaves it alone. Code 4505 answers a password that does not fit,
 * and 4501 a file that cannot be used.
 */
#include "keystead/cltk/pfx.h"

#include "keystead/cltk/util.h"
#include "keystead/kit/der.h"
#include "tests/keystead/offline/toolkit.h"

namespace test::offline {
namespace {

class Pfx : public Toolkit {
protected:
    int exportSets(const ByteString& certificateSet, const ByteString& keySet,
                   const std::string& password = "secret") {
        return CLTK_PFX_ExportMultiPair(ctx, 0, password.c_str(), Input(certificateSet),
                                        Input(keySet), &out);
    }

    int import(const ByteString& file, const std::string& password = "secret") {
        return CLTK_PFX_ImportMultiPair(ctx, password.c_str(), Input(file), &certificates, &keys,
                                        &authorities);
    }

    static ByteString peerExports(const std::string& options) {
        return openssl("pkcs12 -export -in a.crt -inkey a.pem " + options);
    }

    const Holder a = makeHolder("a");
    const Holder b = makeHolder("b");
    Output certificates;
    Output keys;
    Output authorities;
};

TEST_F(Pfx, PairsKeepTheirOrderAndOpensslReadsThem) {
    const ByteString certificateSet = objectSet({a.certificate, b.certificate});
    const ByteString keySet = objectSet({a.key, b.key});
    ASSERT_EQ(exportSets(certificateSet, keySet), 0);
    // Taken now, since the second export at the end overwrites `out`.
    const ByteString file = out.bytes();
    writeFile("file", file.view());
    const auto peer = tryOpenssl("pkcs12 -legacy -info -nodes -in file -passin pass:secret");
    ASSERT_EQ(peer.status, 0) << peer.errors;
    // openssl prints the certificates and keys on stdout but the MAC and cipher details of -info
    // on stderr, so both are searched. The ID 02 00 00 00 is the number 2, lowest byte first.
    for (const std::string& part :
         {readText("a.pem"), readText("b.pem"), readText("b.crt"),
          std::string("localKeyID: 02 00 00 00"), std::string("MAC: sha1, Iteration 1024"),
          std::string("pbeWithSHA1And40BitRC2-CBC, Iteration 2000"),
          std::string("pbeWithSHA1And3-KeyTripleDES-CBC, Iteration 2000")}) {
        EXPECT_THAT(peer.output + peer.errors, HasSubstr(part));
    }

    CLTK_BINSTR_SetData("kept", 4, &authorities);
    ASSERT_EQ(import(file), 0);
    EXPECT_EQ(certificates.bytes(), certificateSet);
    EXPECT_EQ(keys.bytes(), keySet);
    EXPECT_EQ(authorities.bytes().text(), "kept");
    // Equal bytes from a second export mean that the salts follow from the input and not from a
    // random source.
    exportSets(certificateSet, keySet);
    EXPECT_EQ(out.bytes(), file);
}

TEST_F(Pfx, CaCertificatesTravelWithThePair) {
    const ByteString list = keystead::kit::der::sequence({b.certificate});
    ASSERT_EQ(CLTK_PFX_ExportMultiPair2(ctx, "secret", Input(a.certificate), Input(a.key),
                                        Input(list), &out),
              0);
    const std::string peer = "-legacy -passout pass:secret -certfile b.crt ";
    for (const ByteString& file :
         {out.bytes(), peerExports(peer),
          peerExports(peer + "-keypbe PBE-SHA1-2DES -certpbe PBE-SHA1-RC4-40 -macalg sha256"),
          peerExports(peer + "-keypbe PBE-SHA1-RC2-128 -certpbe NONE -nomaciter")}) {
        // Emptied on each turn, since an import that finds no CA certificates leaves this output
        // as it was, and the list of the turn before would pass for a new one.
        CLTK_BINSTR_Delete(&authorities);
        ASSERT_EQ(import(file), 0) << errorText();
        EXPECT_EQ(certificates.bytes(), objectSet({a.certificate}));
        EXPECT_EQ(keys.bytes(), objectSet({a.key}));
        EXPECT_EQ(authorities.bytes(), list);
        EXPECT_EQ(import(file, "wrong"), 4505);
    }
}

TEST_F(Pfx, KoreanPasswordsAreWidenedByteByByteAndAlsoReadAsUtf16) {
    ASSERT_EQ(exportSets(objectSet({a.certificate}), objectSet({a.key}), "암호"_ko), 0);
    writeFile("file", out.view());
    // The CP949 bytes BE CF C8 A3, each taken for a character.
    EXPECT_THAT(openssl("pkcs12 -legacy -nodes -in file -passin pass:¾ÏÈ£"),
                HasSubstr(readText("a.pem")));
    EXPECT_EQ(import(out.bytes(), "암호"_ko), 0);
    // openssl turns this UTF-8 password into the UTF-16 units C554 D638, while our own file above
    // was made with 00BE 00CF 00C8 00A3. The import has to accept either form before it answers
    // 4505.
    EXPECT_EQ(import(peerExports("-legacy -passout pass:암호"), "암호"_ko), 0);
    EXPECT_EQ(import(out.bytes(), "암소"_ko), 4505);
}

TEST_F(Pfx, FilesWithIndefiniteLengthsAsNssWritesThemAreRead) {
    writeFile("plain", peerExports("-name a -passout pass:secret").view());
    // The name given by -name becomes the nickname in the NSS database, by which -n a finds the
    // pair again.
    shell(
        "certutil -N -d . --empty-password && pk12util -d . -i plain -W secret && "
        "pk12util -d . -o file -n a -W secret -M SHA-1 "
        "-c 'PKCS #12 V2 PBE With SHA-1 And 3KEY Triple DES-CBC' "
        "-C 'PKCS #12 V2 PBE With SHA-1 And 40 Bit RC2 CBC'");
    ASSERT_EQ(import(load("file")), 0) << errorText();
    EXPECT_EQ(certificates.bytes(), objectSet({a.certificate}));
}

TEST_F(Pfx, UnusableInputsHaveTheirCodes) {
    const ByteString one = objectSet({a.certificate});
    // The certificate set is judged first: `one` is no key set either, yet the answer is 4502.
    EXPECT_EQ(exportSets(a.certificate, one), 4502);
    EXPECT_EQ(exportSets(one, a.key), 4503);
    EXPECT_EQ(exportSets(one, objectSet({a.key, b.key})), 4504);
    EXPECT_EQ(exportSets(one, one), 2000);
    // Eleven of each, so that the code for unequal counts, 4504, does not apply.
    for (int i = 0; i < 11; ++i) {
        CLTK_UTIL_AddObject(ctx, Input(a.certificate), &certificates);
        CLTK_UTIL_AddObject(ctx, Input(a.key), &keys);
    }
    EXPECT_EQ(exportSets(certificates.bytes(), keys.bytes()), 2000);
    // In turn: openssl's default ciphers in place of the legacy ones, a file without a MAC, and
    // one without a certificate.
    for (const char* options : {"", "-legacy -nomac", "-legacy -nocerts"}) {
        EXPECT_EQ(import(peerExports("-passout pass:secret " + std::string(options))), 4501)
            << options;
    }
}

TEST_F(Pfx, AKeyIsNeverPairedWithTheCertificateOfAnotherKey) {
    const std::pair<ByteString, ByteString> sets[] = {
        {objectSet({a.certificate}), objectSet({b.key})},
        {objectSet({a.certificate, b.certificate}), objectSet({b.key, a.key})},
    };
    for (const auto& [certificateSet, keySet] : sets) {
        // The bags of each pair carry the same local key ID, though the key is another's.
        ASSERT_EQ(exportSets(certificateSet, keySet), 0);
        CLTK_BINSTR_SetData("kept", 4, &keys);
        // Import has to compare the key itself with the certificate, as the matching IDs would let
        // both sets through. The second set holds the right keys, but in the wrong order.
        EXPECT_EQ(import(out.bytes()), 4501);
        EXPECT_EQ(keys.bytes().text(), "kept");
    }
}

TEST_F(Pfx, DamagedFilesAreNeverImported) {
    const ByteString file = peerExports("-legacy -iter 1 -passout pass:secret");
    forEachMisfit(file, [&](const ByteString& bad) { EXPECT_EQ(import(bad), 4501); });
    forEachFlip(file, 1, [&](const ByteString& bad) {
        // The parameters of the MAC's digest are the only bytes that nothing depends on.
        const int result = import(bad);
        EXPECT_TRUE(result == 0 ? keys.bytes() == objectSet({a.key}) &&
                                      certificates.bytes() == objectSet({a.certificate})
                                : result == 4501 || result == 4505);
    });
}

}  // namespace
}  // namespace test::offline
