#include "keystead/cltk/prikey.h"
#include "tests/keystead/offline/toolkit.h"

namespace test::offline {
namespace {

class KeyFiles : public Toolkit {
protected:
    KeyFiles() { writeFile("password", password); }

    int decrypt(const std::string& with, const ByteString& file) {
        return CLTK_PRIKEY_Decrypt(ctx, with.c_str(), Input(file), &out);
    }

    ByteString encrypt(int cipher) {
        EXPECT_EQ(CLTK_PRIKEY_Encrypt(ctx, cipher, password.c_str(), Input(holder.key), &out), 0);
        return out.bytes();
    }

    ByteString protectedByOpenssl(const std::string& options) {
        return openssl("pkcs8 -topk8 -in a.pem -outform der -passout file:password " + options);
    }

    static void expectOpensslReads(const ByteString& file, const std::string& passwordSource) {
        writeFile("file", file.view());
        EXPECT_EQ(openssl("pkcs8 -inform der -in file -passin " + passwordSource),
                  readText("a.pem"));
    }

    const Holder holder = makeHolder("a");
    const std::string password = "비밀번호똠!1"_ko;
    const std::string passwordHex = platform::toHex(platform::asBytes(password));
};

TEST_F(KeyFiles, OpensslReadsOursAndWeReadIts) {
    for (const int cipher : {16, 32, 48}) {
        expectOpensslReads(encrypt(cipher), "file:password");
    }
    for (const char* form :
         {"-v2 des-cbc", "-v2 des3", "-v2 seed-cbc", "-v2 aes-128-cbc", "-v2 rc2-40-cbc"}) {
        const ByteString file = protectedByOpenssl(form + std::string(" -v2prf hmacWithSHA1"));
        ASSERT_EQ(decrypt(password, file), 0) << form << errorText();
        EXPECT_EQ(out.bytes(), holder.key);
        ASSERT_EQ(CLTK_PRIKEY_ChangePasswd(ctx, password.c_str(), "new", Input(file), &out), 0);
        expectOpensslReads(out.bytes(), "pass:new");
    }
    for (const char* form : {"-v1 PBE-MD5-DES", "-v1 PBE-SHA1-DES", "-v1 PBE-SHA1-RC2-64"}) {
        EXPECT_EQ(decrypt(password, protectedByOpenssl(form)), 0) << form;
    }
    EXPECT_EQ(decrypt(password, protectedByOpenssl("-v2 des3 -v2prf hmacWithSHA256")), 2001);
}

TEST_F(KeyFiles, AriaFileFollowsFromPasswordAndKeyAlone) {
    const std::string salt = shell("cat password a.key | sha1sum").substr(0, 16);
    const std::string derived = platform::toHex(platform::asBytes(openssl(
        "kdf -binary -keylen 32 -kdfopt digest:SHA1 -kdfopt iter:1024 -kdfopt hexsalt:" + salt +
        " -kdfopt hexpass:" + passwordHex + " PBKDF2")));
    const ByteString cipherText = openssl("enc -aria-128-cbc -in a.key -K " +
                                          derived.substr(0, 32) + " -iv " + derived.substr(32));
    const ByteString header =
        fromHex("304a 06092a864886f70d01050d 303d 301b 06092a864886f70d01050c 300e 0408" + salt +
                "02020400 301e 060a2a831a8c9a4405640201 0410" + derived.substr(32));
    const ByteString file = encrypt(64);
    EXPECT_EQ(ByteString(file.view().subspan(4, header.size())), header);
    EXPECT_TRUE(file.text().ends_with(cipherText.text()));
    ASSERT_EQ(decrypt(password, file), 0);
    EXPECT_EQ(out.bytes(), holder.key);
}

TEST_F(KeyFiles, APasswordChangeKeepsEveryParameterButTheSalt) {
    const auto lower = [](std::string hex) {
        std::ranges::transform(hex, hex.begin(), [](char c) { return std::tolower(c); });
        return hex;
    };
    const std::string ourSalt = shell("cat password a.key | sha1sum").substr(0, 16);
    for (const char* form :
         {"-v2 rc2-40-cbc -v2prf hmacWithSHA1", "-v2 des3 -iter 5000 -v2prf hmacWithSHA1",
          "-v1 PBE-SHA1-DES", "-v1 PBE-MD5-DES"}) {
        SCOPED_TRACE(form);
        const ByteString old = protectedByOpenssl(form);
        writeFile("old", old.view());
        const std::string dump = openssl("asn1parse -inform der -in old");
        const auto hexDumpAt = [&](size_t at) {
            at += sizeof "[HEX DUMP]:" - 1;
            return lower(dump.substr(at, dump.find('\n', at) - at));
        };
        const std::string salt = hexDumpAt(dump.find("[HEX DUMP]:"));
        const std::string cipherText = hexDumpAt(dump.rfind("[HEX DUMP]:"));
        std::string header = lower(platform::toHex(old));
        header.resize(header.size() - cipherText.size());
        ASSERT_EQ(salt.size(), ourSalt.size());
        header.replace(header.find("0408" + salt) + 4, salt.size(), ourSalt);

        ASSERT_EQ(
            CLTK_PRIKEY_ChangePasswd(ctx, password.c_str(), password.c_str(), Input(old), &out), 0);
        EXPECT_EQ(lower(platform::toHex(out.bytes())).substr(0, header.size()), header);
        EXPECT_EQ(out.view().size(), old.size());
    }
}

TEST_F(KeyFiles, NationalSeedFormsAreReadAndKeptThroughAPasswordChange) {
    for (const std::string form : {"classic", "5820139476128053", "0123456789012345"}) {
        runPeer("protect " + form + " " + passwordHex + " a.key old");
        EXPECT_EQ(decrypt("wrong", load("old")), 2004);
        ASSERT_EQ(CLTK_PRIKEY_ChangePasswd(ctx, password.c_str(), "A", Input(load("old")), &out),
                  0);
        writeFile("new", out.view());
        runPeer("unprotect " + form + " 41 new plain");
        EXPECT_EQ(load("plain"), holder.key);
    }
}

// One wrong password in 256 leaves padding that looks right.
TEST_F(KeyFiles, EveryWrongPasswordIsReportedAsOne) {
    const ByteString file = protectedByOpenssl("-v2 seed-cbc -v2prf hmacWithSHA1 -iter 1");
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(decrypt(std::to_string(i), file), 2004);
    }
    EXPECT_EQ(errorText(), "[CLTK_PRIKEY_Decrypt] 개인키 비밀번호를 확인하세요.");
    EXPECT_EQ(out.data, nullptr);
}

TEST_F(KeyFiles, DamagedFilesAndBadArgumentsHaveTheirCodes) {
    const ByteString file = encrypt(48);
    forEachMisfit(file, [&](const ByteString& bad) { EXPECT_EQ(decrypt(password, bad), 2001); });
    forEachFlip(file, 3, [&](const ByteString& bad) {
        EXPECT_THAT(decrypt(password, bad), testing::AnyOf(0, 2001, 2004));
    });
    const ByteString endless =
        fromHex("301a 3015 06082a831a8c9a44010f 3009 040100 02047fffffff 040100");
    EXPECT_EQ(decrypt(password, endless), 2001);
    EXPECT_THAT(errorText(), HasSubstr("iteration count"));
    EXPECT_EQ(CLTK_PRIKEY_Encrypt(ctx, 128, "a", text("no key"), &out), 5000);
    EXPECT_EQ(CLTK_PRIKEY_Encrypt(ctx, 48, "a", text("no key"), &out), 2000);
    EXPECT_EQ(CLTK_PRIKEY_Encrypt(ctx, 0, "", nullptr, nullptr), 1004);
}

TEST_F(KeyFiles, AKeyMatchesOnlyItsOwnCertificate) {
    const Input key(holder.key);
    EXPECT_EQ(CLTK_PRIKEY_CheckKeyPair(ctx, Input(holder.certificate), key), 0);
    EXPECT_EQ(CLTK_PRIKEY_CheckKeyPair(ctx, Input(makeHolder("b").certificate), key), 2003);
    char name[128];
    char size[20];
    ASSERT_EQ(CLTK_PRIKEY_GetPriKeyInfo(ctx, key, name, size), 0);
    EXPECT_EQ(name + std::string(" ") + size, "RSA 1024 Bits");
}

}  // namespace
}  // namespace test::offline
