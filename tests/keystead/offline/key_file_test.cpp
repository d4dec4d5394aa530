/*
 * Checks encrypted private key files against the openssl command and a separate peer program, so
 * that an error shared by our encrypting and decrypting code cannot hide. The fixture writes the
 * password and the key to files that the commands read, while the CLTK calls take the same bytes
 * from memory. The calls leave their result in the one shared `out`, so a test has to use it
 * before the next call. The last tests pin the codes for wrong passwords, damaged files and
 * unusable arguments.
 */
#include "keystead/cltk/prikey.h"
#include "tests/keystead/offline/toolkit.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace test::offline {
namespace {

class KeyFiles : public Toolkit {
protected:
    // The file must hold the password with no line break: openssl would drop one, but the tests
    // also hash this file joined to a.key to foretell the salt.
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
        // The PRF is named because OpenSSL's own default, hmacWithSHA256, is refused with 2001, as
        // the end of this test shows.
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
    // The 16 hex digits are the first 8 bytes of SHA-1 over the password followed by the plain
    // key, so the same two give the same salt each time.
    const std::string salt = shell("cat password a.key | sha1sum").substr(0, 16);
    const std::string derived = platform::toHex(platform::asBytes(openssl(
        "kdf -binary -keylen 32 -kdfopt digest:SHA1 -kdfopt iter:1024 -kdfopt hexsalt:" + salt +
        " -kdfopt hexpass:" + passwordHex + " PBKDF2")));
    // The 32 derived bytes are 64 hex digits: the first 32 digits are the ARIA key and the other
    // 32 the IV.
    const ByteString cipherText = openssl("enc -aria-128-cbc -in a.key -K " +
                                          derived.substr(0, 32) + " -iv " + derived.substr(32));
    const ByteString header =
        fromHex("304a 06092a864886f70d01050d 303d 301b 06092a864886f70d01050c 300e 0408" + salt +
                "02020400 301e 060a2a831a8c9a4405640201 0410" + derived.substr(32));
    const ByteString file = encrypt(64);
    // The 4 bytes skipped are the outer SEQUENCE's tag and length, 30 82 and two length bytes,
    // since the file is longer than 255 bytes.
    EXPECT_EQ(ByteString(file.view().subspan(4, header.size())), header);
    EXPECT_TRUE(file.text().ends_with(cipherText.text()));
    ASSERT_EQ(decrypt(password, file), 0);
    EXPECT_EQ(out.bytes(), holder.key);
}

// OpenSSL 3.0 writes PBES2 salts of 8 octets and later versions of 16, while ours have 8: the files
// are compared field by field as openssl reads them, without offsets and lengths, with our salt in
// place of openssl's.
TEST_F(KeyFiles, APasswordChangeKeepsEveryParameterButTheSalt) {
    const auto fields = [&](ByteView file) {
        writeFile("fields", file);
        std::istringstream dump(openssl("asn1parse -inform der -in fields"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(dump, line);) {
            // "  19:d=3  hl=2 l=   8 prim: OCTET STRING      [HEX DUMP]:…" keeps "d=3", the kind
            // and the value.
            const size_t depth = line.find("d=");
            // The search for "l=" stops inside "hl=", and from there the first c or p begins
            // "cons" or "prim", as only digits, blanks and "l=" lie between.
            const size_t kind = line.find_first_of("cp", line.find("l=", depth));
            std::string field =
                line.substr(depth, line.find(' ', depth) - depth) + " " + line.substr(kind);
            // asn1parse prints hex digits in upper case, sha1sum in lower case.
            std::ranges::transform(field, field.begin(),
                                   [](char c) { return static_cast<char>(std::tolower(c)); });
            lines.push_back(field);
        }
        return lines;
    };
    // The new password equals the old one and the key stays the same, so one salt is expected for
    // all the forms.
    const std::string ourSalt = shell("cat password a.key | sha1sum").substr(0, 16);
    for (const char* form :
         {"-v2 rc2-40-cbc -v2prf hmacWithSHA1", "-v2 des3 -iter 5000 -v2prf hmacWithSHA1",
          "-v1 PBE-SHA1-DES", "-v1 PBE-MD5-DES"}) {
        SCOPED_TRACE(form);
        const ByteString old = protectedByOpenssl(form);
        ASSERT_EQ(
            CLTK_PRIKEY_ChangePasswd(ctx, password.c_str(), password.c_str(), Input(old), &out), 0);
        std::vector<std::string> expected = fields(old.view());
        const std::vector<std::string> changed = fields(out.view());
        // The first dump is the salt's, and the last the key's cipher text, which the salt changes.
        const auto isDump = [](const std::string& line) {
            return line.find("[hex dump]:") != std::string::npos;
        };
        const auto salt = std::ranges::find_if(expected, isDump);
        ASSERT_NE(salt, expected.end());
        salt->replace(salt->find("[hex dump]:") + sizeof "[hex dump]:" - 1, std::string::npos,
                      ourSalt);
        ASSERT_EQ(changed.size(), expected.size());
        // In the -v2 forms the IV is a further dump between these two, so it has to survive the
        // change as well.
        EXPECT_EQ(std::vector(changed.begin(), changed.end() - 1),
                  std::vector(expected.begin(), expected.end() - 1));
        EXPECT_TRUE(isDump(changed.back()));
        // The same key and cipher, so cipher text of the same length.
        EXPECT_EQ(changed.back().size(), expected.back().size());
    }
}

TEST_F(KeyFiles, NationalSeedFormsAreReadAndKeptThroughAPasswordChange) {
    for (const std::string form : {"classic", "5820139476128053", "0123456789012345"}) {
        runPeer("protect " + form + " " + passwordHex + " a.key old");
        EXPECT_EQ(decrypt("wrong", load("old")), 2004);
        ASSERT_EQ(CLTK_PRIKEY_ChangePasswd(ctx, password.c_str(), "A", Input(load("old")), &out),
                  0);
        writeFile("new", out.view());
        // 41 is the hex form of "A", the new password.
        runPeer("unprotect " + form + " 41 new plain");
        EXPECT_EQ(load("plain"), holder.key);
    }
}

// One wrong password in 256 leaves padding that looks right.
TEST_F(KeyFiles, EveryWrongPasswordIsReportedAsOne) {
    const ByteString file = protectedByOpenssl("-v2 seed-cbc -v2prf hmacWithSHA1 -iter 1");
    // About 8 of the 2000 tries (2000 / 256) meet padding that looks right, so padding alone
    // cannot decide on 2004. A single iteration keeps the many derivations cheap.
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
        // Success is allowed because the format has no integrity check: a changed byte can still
        // decrypt to something that passes for a key.
        EXPECT_THAT(decrypt(password, bad), testing::AnyOf(0, 2001, 2004));
    });
    // The DER is well formed, so the refusal rests on the iteration count alone, 0x7fffffff or
    // 2147483647, which would take very long to work through.
    const ByteString endless =
        fromHex("301a 3015 06082a831a8c9a44010f 3009 040100 02047fffffff 040100");
    EXPECT_EQ(decrypt(password, endless), 2001);
    EXPECT_THAT(errorText(), HasSubstr("iteration count"));
    // The order of the checks shows here: "no key" gives 2000 with a known cipher, but an unknown
    // cipher is reported first.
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
