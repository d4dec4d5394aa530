/*
 * Drives the CLTK_MEDIA_WINS functions and CWinCertStore over store folders below the platform's
 * data folder. Certificates go in alone through add() or with their key, as a PKCS #12 file,
 * through import(). count() then makes the listing that the index arguments of the reading calls
 * refer to, so it has to run before them.
 */
#include "keystead/cltk/media/store.h"

#include "keystead/cltk/media/win_cert_store.h"
#include "tests/keystead/storage/storage_test.h"

namespace test::storage {
namespace {

constexpr const char* kCa = "-addext basicConstraints=CA:true ";

// Names the files that makeHolder() leaves for the issuer, which must therefore be made first. The
// closing blank lets option strings be joined directly.
std::string signedBy(const std::string& issuer) {
    return "-CA " + issuer + ".crt -CAkey " + issuer + ".pem ";
}

class Store : public Storage {
protected:
    int add(const Holder& holder) {
        return CLTK_MEDIA_WINS_WriteCert(ctx, Input(holder.certificate));
    }

    // The options decide how the key may leave again: 0 refuses, 1 allows it, and 3 asks the user
    // at each read. pair.pfx stays behind for later steps.
    int import(const std::string& name, uint8_t options, const std::string& more = "") {
        openssl("pkcs12 -export -legacy -passout pass:pw -out pair.pfx -in " + name +
                ".crt -inkey " + name + ".pem " + more);
        return CLTK_MEDIA_WINS_WriteCertAndPriKey(ctx, options, "pw", Input(load("pair.pfx")));
    }

    int count(const char* issuer = nullptr) {
        // Starting from -1 shows up a call that succeeds without setting the count.
        int listed = -1;
        EXPECT_EQ(CLTK_MEDIA_WINS_GetCertCnt(ctx, issuer, &listed), 0);
        return listed;
    }

    const Path stores = platform::dataFolder() / "CertStores";
};

TEST_F(Store, ExtensionsChooseTheStore) {
    makeHolder("root", kCa);
    const std::string noIds =
        "-addext subjectKeyIdentifier=none -addext authorityKeyIdentifier=none ";
    const std::string ownId = "-addext subjectKeyIdentifier=01 ";
    const struct {
        std::string options;
        const char* store;
    } cases[] = {
        {kCa + noIds, "ROOT"},
        {kCa + noIds + signedBy("root"), "CA"},
        {kCa + ownId + "-addext 2.5.29.35=DER:3003800101 " + signedBy("root"), "ROOT"},
        {kCa + ownId + "-addext 2.5.29.35=DER:3003800102", "CA"},
        {"-addext 2.5.29.4=DER:3010300e300c060a2b060104018237020115", "SPC"},
        {"-addext 2.5.29.4=DER:0500", "MY"},
    };
    for (const auto& each : cases) {
        const kit::Certificate certificate(makeHolder("case", each.options).certificate);
        EXPECT_EQ(CWinCertStore::GetStoreName(CWinCertStore::GetStoreKind(certificate)), each.store)
            << each.options;
    }
}

TEST_F(Store, ImportedPairIsListedWithItsIssuersNearestFirst) {
    const Holder root = makeHolder("root", kCa);
    const Holder ca = makeHolder("TestCA", kCa + signedBy("root"));
    const Holder kim = makeHolder("kim", "-addext keyUsage=keyEncipherment " + signedBy("TestCA"));
    ASSERT_EQ(import("kim", 1), 0);
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(CLTK_MEDIA_WINS_ReadCaPubs(ctx, 0, &out), 6018);
    EXPECT_EQ(add(root), 0);
    EXPECT_EQ(add(root), 0);
    ASSERT_EQ(import("kim", 1, "-certfile TestCA.crt"), 0);
    ASSERT_EQ(import("kim", 1, "-certfile TestCA.crt"), 0);

    // The issuer name has to match in full. The empty listing also leaves index 0 invalid,
    // although kim is still in the store.
    EXPECT_EQ(count("Test"), 0);
    EXPECT_EQ(CLTK_MEDIA_WINS_ReadCert(ctx, 0, &out), 7502);
    EXPECT_EQ(session.GetWinStoreCertCount("TestCA"), 1);
    ASSERT_EQ(count("TestCA"), 1);
    int kind = 0;
    char issuer[64];
    char subject[64];
    // The issuer, cn=TestCA,o=Test,c=KR, has 21 characters and needs a 22nd for the closing zero.
    EXPECT_EQ(CLTK_MEDIA_WINS_GetCertDN(ctx, 0, 21, &kind, issuer, subject), 1005);
    ASSERT_EQ(CLTK_MEDIA_WINS_GetCertDN(ctx, 0, 22, &kind, issuer, subject), 0);
    EXPECT_EQ(kind, 2);
    EXPECT_STREQ(subject, "cn=kim,o=Test,c=KR");
    ASSERT_EQ(CLTK_MEDIA_WINS_ReadPriKey(ctx, 0, &out), 0);
    EXPECT_EQ(out.bytes(), kim.key);
    ASSERT_EQ(CLTK_MEDIA_WINS_ReadCaPubs(ctx, 0, &out), 0);
    EXPECT_EQ(out.bytes(), kit::der::sequence({ca.certificate, root.certificate}));

    EXPECT_EQ(CLTK_MEDIA_WINS_WriteCertAndPriKey(ctx, 0, "wrong", Input(load("pair.pfx"))), 4505);
    EXPECT_EQ(CLTK_MEDIA_WINS_WriteCert(ctx, text("junk")), 2503);
    ASSERT_EQ(CWinCertStore::DeleteEncodedCert(kim.certificate), 0);
    // The listing still has its entry, so the error differs from the 7502 of an index outside it.
    EXPECT_EQ(CLTK_MEDIA_WINS_ReadCert(ctx, 0, &out), 2504);
}

TEST_F(Store, KeysLieEncryptedAndLeaveOnlyAsTheImportAllows) {
    const Holder kim = makeHolder("kim");
    ASSERT_EQ(add(kim), 0);
    ASSERT_EQ(count(), 1);
    // No key came with this certificate. The code is 2507 here and for a key barred from export,
    // so only the text tells them apart.
    EXPECT_EQ(CLTK_MEDIA_WINS_ReadPriKey(ctx, 0, &out), 2507);
    EXPECT_THAT(errorText(), HasSubstr("(The certificate does not have the specified property.)"));

    ASSERT_EQ(import("kim", 0), 0);
    EXPECT_EQ(CLTK_MEDIA_WINS_ReadPriKey(ctx, 0, &out), 2507);
    EXPECT_THAT(errorText(), HasSubstr("(Can't export privateKey)"));
    // The key file is named after the SHA-1 of the certificate, whose 40 hex digits open the
    // openssl output.
    const Path file = stores / "MY" / (openssl("sha1 -r kim.der").substr(0, 40) + ".key");
    EXPECT_EQ(openssl("pkcs8 -inform der -passin pass:pw -in " + quote(file)), readText("kim.pem"));
    EXPECT_EQ(modeOf(file), 0600u);

    std::filesystem::remove_all(stores);
    ASSERT_EQ(import("kim", 3), 0);
    // A refusal is not remembered: the second read asks again and succeeds.
    user.answers = {false, true};
    EXPECT_EQ(CLTK_MEDIA_WINS_ReadPriKey(ctx, 0, &out), 2507);
    EXPECT_EQ(CLTK_MEDIA_WINS_ReadPriKey(ctx, 0, &out), 0);
    for (const std::string& name : namesIn(stores / "MY")) {
        EXPECT_THAT(readText(stores / "MY" / name),
                    testing::Not(HasSubstr(kim.key.str().substr(kim.key.size() - 32))));
    }
}

TEST_F(Store, AuthoritiesThatCertifyEachOtherEndTheChain) {
    makeHolder("a", kCa);
    const Holder b = makeHolder("b", kCa + signedBy("a"));
    // A second certificate for a, with the same key but signed by b, closes a circle: a is issued
    // by b and b by a. The self-signed a is never added, so the chain from kim runs to ab and b
    // and has to stop when it meets a again.
    openssl("req -x509 -config req.cnf -subj /C=KR/O=Test/CN=a -key a.pem -outform der -out ab " +
            signedBy("b") + kCa);
    for (const Holder& holder : {b, Holder{load("ab"), {}}, makeHolder("kim", signedBy("a"))}) {
        ASSERT_EQ(add(holder), 0);
    }
    ASSERT_EQ(count(), 1);
    ASSERT_EQ(CLTK_MEDIA_WINS_ReadCaPubs(ctx, 0, &out), 0);
    EXPECT_EQ(out.bytes(), kit::der::sequence({load("ab"), b.certificate}));
}

}  // namespace
}  // namespace test::storage
