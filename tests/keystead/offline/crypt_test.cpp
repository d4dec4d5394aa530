/*
 * Compares encryption, digests, MACs, signatures and key pairs with what the openssl and rhash
 * commands make of the same bytes and keys. The fixture puts its data into the file "data", which
 * the commands read while the library gets the same bytes from memory. The session key, the
 * padding kind, the chaining mode and the RSA version are kept in the context between calls, so
 * the order of calls within a test matters.
 */
#include "keystead/cltk/crypt.h"

#include "keystead/cltk/prikey.h"
#include "keystead/kit/der.h"
#include "tests/keystead/offline/toolkit.h"

namespace test::offline {
namespace {

using platform::toHex;

// GoogleTest builds a new fixture for each test, so `key` and `iv` start afresh each time.
class Crypt : public Toolkit {
protected:
    // `data` is declared further down but is already initialised here, since members are set up
    // before the constructor's body runs.
    Crypt() { writeFile("data", data.view()); }

    // Returns the matching options of `openssl enc`.
    std::string freshKey(int number, const std::string& name) {
        // The key is drawn inside the context and then read back, which is how openssl comes to
        // use the same one. `key` and `iv` keep it, so that a test can set it again later.
        EXPECT_EQ(CLTK_CRYPT_GenKeyAndIV(ctx, number), 0);
        int reported = 0;
        EXPECT_EQ(CLTK_CRYPT_GetKeyAndIV(ctx, &reported, &key, &iv), 0);
        EXPECT_EQ(reported, number);
        // A cipher without an IV, such as rc4, reports an empty one, and the option is then left
        // out.
        return "enc -" + name + " -K " + toHex(key.view()) +
               (iv.length > 0 ? " -iv " + toHex(iv.view()) : "");
    }

    // Encrypt and Decrypt have the same signature, so either can be passed. The result is returned
    // as a ByteString of its own, so a later call that overwrites `out` does not touch it.
    ByteString through(decltype(CLTK_CRYPT_Encrypt) operation, ByteView input) {
        EXPECT_EQ(operation(ctx, Input(input), &out), 0) << errorText();
        return out.bytes();
    }

    // 32 bytes are a whole number of blocks for ciphers of 8-byte and of 16-byte blocks, which the
    // tests without padding depend on.
    const ByteString data = "0123456789abcdef0123456789ABCDEF";
    Output key;
    Output iv;
};

constexpr std::pair<int, const char*> kCiphers[] = {
    {16, "des-cbc"}, {32, "des-ede3-cbc"}, {48, "seed-cbc"}, {64, "aria-128-cbc"}, {128, "rc4"}};

TEST_F(Crypt, CiphersAgreeWithOpensslAndRestartAtEachCall) {
    for (const auto& [number, name] : kCiphers) {
        const ByteString expected = openssl(freshKey(number, name) + " -in data");
        EXPECT_EQ(through(CLTK_CRYPT_Encrypt, data), expected) << name;
        // The repeated call must give the same bytes: unless chaining is switched on, each call
        // starts from the session's key and IV and not from where the last one stopped.
        EXPECT_EQ(through(CLTK_CRYPT_Encrypt, data), expected) << name;
        EXPECT_EQ(through(CLTK_CRYPT_Decrypt, expected), data) << name;
        EXPECT_EQ(through(CLTK_CRYPT_Decrypt, through(CLTK_CRYPT_Encrypt, {})), ByteString());
    }
}

TEST_F(Crypt, ChainedCallsAddUpToOneEncryption) {
    // From here on each call carries on where the previous one ended, and padding kind 3 adds
    // nothing, so two halves of 16 bytes must join up to openssl's single run with -nopad.
    CLTK_CRYPT_UseChangedKeyAndIV(ctx);
    CLTK_CRYPT_SetPaddingType(ctx, 3);
    const auto inHalves = [&](auto operation, ByteView input) {
        const ByteString first = through(operation, input.first(16));
        return first + through(operation, input.subspan(16));
    };
    for (const auto& [number, name] : kCiphers) {
        const ByteString expected = openssl(freshKey(number, name) + " -nopad -in data");
        EXPECT_EQ(inHalves(CLTK_CRYPT_Encrypt, data), expected) << name;
        // Setting the same key and IV again takes the chain back to its start; without it,
        // decryption would not begin at the first block.
        ASSERT_EQ(CLTK_CRYPT_SetKeyAndIV(ctx, number, &key, &iv), 0);
        EXPECT_EQ(inHalves(CLTK_CRYPT_Decrypt, expected), data) << name;
    }

    const ByteString expected = openssl(freshKey(48, "seed-cbc") + " -nopad -in data");
    through(CLTK_CRYPT_Encrypt, data.view().first(16));
    // Three bytes are no whole block and there is no padding. The failure must not move the chain,
    // whose state is read in the next step.
    EXPECT_EQ(CLTK_CRYPT_Encrypt(ctx, text("odd"), &out), 5005);
    ASSERT_EQ(CLTK_CRYPT_GetChangedKeyAndIV(ctx, &key, &iv), 0);
    // Replaces the session by one of another cipher, so the last half can come out right only from
    // the key and IV put back in the next step.
    CLTK_CRYPT_GenKeyAndIV(ctx, 16);
    ASSERT_EQ(CLTK_CRYPT_SetChangedKeyAndIV(ctx, 48, &key, &iv), 0);
    EXPECT_EQ(through(CLTK_CRYPT_Encrypt, data.view().last(16)),
              ByteString(expected.view().last(16)));
}

TEST_F(Crypt, SecondPaddingKindCountsOneLess) {
    const std::string options = freshKey(16, "des-cbc");
    CLTK_CRYPT_SetPaddingType(ctx, 2);
    const ByteString cipherText = through(CLTK_CRYPT_Encrypt, ByteString("abcde"));
    writeFile("cipher", cipherText.view());
    // Five bytes leave three to fill in an 8-byte block. This kind writes the count less one, 2,
    // into each of them, and decryption takes away 2 + 1 bytes.
    EXPECT_EQ(openssl(options + " -d -nopad -in cipher"), "abcde\2\2\2");
    EXPECT_EQ(through(CLTK_CRYPT_Decrypt, cipherText).text(), "abcde");
    EXPECT_EQ(CLTK_CRYPT_SetPaddingType(ctx, 5), 1004);
    // After the refused kind 5 the context no longer uses kind 2: the last byte, 2, now counts as
    // it stands, so two bytes go and one of the three stays.
    EXPECT_EQ(through(CLTK_CRYPT_Decrypt, cipherText).text(), "abcde\2");
}

TEST_F(Crypt, SessionKeysAreChecked) {
    EXPECT_EQ(CLTK_CRYPT_Encrypt(ctx, Input(data), &out), 5004);
    const Input sixteen(data.view().first(16));
    // In turn: an unknown cipher number, an IV too short, and a key of 16 bytes where 24 are
    // needed. Each has its own error number.
    EXPECT_EQ(CLTK_CRYPT_SetKeyAndIV(ctx, 80, sixteen, sixteen), 5000);
    EXPECT_EQ(CLTK_CRYPT_SetKeyAndIV(ctx, 48, sixteen, text("short")), 5003);
    EXPECT_EQ(CLTK_CRYPT_SetKeyAndIV(ctx, 32, sixteen, sixteen), 5002);
    EXPECT_EQ(errorText(), "[CLTK_CRYPT_SetKeyAndIV] 3DES 알고리즘은 24바이트의 Key가 필요합니다.");
    CLTK_CRYPT_UseChangedKeyAndIV(ctx);
    // The wrong lengths show up only when the key is used: Encrypt gives 5005, and Decrypt gives
    // 5004, the same as with no key at all.
    CLTK_CRYPT_SetChangedKeyAndIV(ctx, 48, text("short"), text("short"));
    EXPECT_EQ(CLTK_CRYPT_Encrypt(ctx, Input(data), &out), 5005);
    EXPECT_EQ(CLTK_CRYPT_Decrypt(ctx, Input(data), &out), 5004);
}

TEST_F(Crypt, DigestsAndMacsAgreeWithPeers) {
    const std::pair<int, const char*> digests[] = {
        {1, "sha1"}, {2, "md5"}, {3, "has160"}, {4, "sha256"}};
    for (const auto& [number, name] : digests) {
        ASSERT_EQ(CLTK_CRYPT_Hash(ctx, number, Input(data), &out), 0);
        // rhash prints the file name after the digest, so only the start of its output is
        // compared.
        EXPECT_THAT(shell("rhash --simple data --" + std::string(name)),
                    StartsWith(toHex(out.view())));
    }
    EXPECT_EQ(CLTK_CRYPT_Hash(ctx, 5, nullptr, &out), 5007);

    writeFile("padded", (data + ByteString::zeros(8)).view());
    // MAC 3 is the last block of DES-CBC under a zero IV. The 32 data bytes and 8 zero bytes make
    // 40, and the last 8 start at offset 32. The key in hex is "12345678", the first eight
    // characters of the password.
    const std::string des = openssl("enc -des-cbc -nopad -K 3132333435363738 -iv 00 -in padded");
    const ByteString macs[] = {openssl("sha1 -binary -hmac 123456789 data"),
                               openssl("md5 -binary -hmac 123456789 data"), des.substr(32)};
    for (int number = 1; number <= 3; ++number) {
        const ByteString& mac = macs[number - 1];
        ASSERT_EQ(CLTK_CRYPT_GenMAC_Passwd(ctx, number, "123456789", Input(data), &out), 0);
        EXPECT_EQ(out.bytes(), mac);
        EXPECT_EQ(CLTK_CRYPT_VerifyMAC(ctx, number, text("123456789"), Input(data), Input(mac)), 0);
        // The first four bytes of a right MAC are not enough; the whole length must be there.
        EXPECT_EQ(CLTK_CRYPT_VerifyMAC_Passwd(ctx, number, "123456789", Input(data),
                                              Input(mac.view().first(4))),
                  5013);
    }
    EXPECT_EQ(CLTK_CRYPT_GenMAC_Passwd(ctx, 3, "short", Input(data), &out), 5012);
    // The password variant reports its errors under the name of the operation it shares its work
    // with.
    EXPECT_THAT(errorText(), StartsWith("[CLTK_CRYPT_GenMAC] "));
}

TEST_F(Crypt, RsaSignaturesAreOpensslsAndOtherKeysAreRefused) {
    const Holder holder = makeHolder("a");
    const std::pair<int, const char*> digests[] = {{1, "sha1"}, {2, "md5"}, {4, "sha256"}};
    for (const auto& [number, name] : digests) {
        ASSERT_EQ(CLTK_CRYPT_Sign(ctx, nullptr, Input(holder.key), number, Input(data), &out), 0);
        EXPECT_EQ(out.bytes(), ByteString(openssl(name + std::string(" -sign a.pem data"))));
        // `out` still holds the signature just made. With no data in place of the signed data, the
        // same signature must fail.
        EXPECT_EQ(CLTK_CRYPT_Verify(ctx, Input(holder.certificate), number, Input(data), &out), 0);
        EXPECT_EQ(CLTK_CRYPT_Verify(ctx, Input(holder.certificate), number, nullptr, &out), 5009);
    }
    EXPECT_EQ(CLTK_CRYPT_Sign(ctx, nullptr, Input(holder.key), 3, Input(data), &out), 5008);
    // Signing with these keys is refused, yet signatures that openssl makes with them verify, so
    // the limit is on signing alone.
    for (const char* kind : {"rsa:768", "ec -pkeyopt ec_paramgen_curve:P-256"}) {
        const Holder other = makeHolder("b", "-newkey " + std::string(kind));
        const Input certificate(other.certificate);
        EXPECT_EQ(CLTK_CRYPT_Sign(ctx, certificate, Input(other.key), 1, Input(data), &out), 5008);
        const ByteString signature = openssl("sha1 -sign b.pem data");
        EXPECT_EQ(CLTK_CRYPT_Verify(ctx, certificate, 1, Input(data), Input(signature)), 0);
    }
}

TEST_F(Crypt, GeneratedRsaKeysEncryptWithOpensslBothWays) {
    Output publicKey;
    ASSERT_EQ(CLTK_CRYPT_GenKeyPair(ctx, 16, &key, &publicKey), 0);
    writeFile("key", key.view());
    const std::string peer = "pkeyutl -inkey key -keyform der ";
    ASSERT_EQ(CLTK_CRYPT_AsymEncrypt(ctx, 2, &publicKey, Input(data), &out), 0);
    writeFile("cipher", out.view());
    EXPECT_EQ(ByteString(openssl(peer + "-decrypt -in cipher")), data);
    const ByteString theirs = openssl(peer + "-encrypt -in data");
    ASSERT_EQ(CLTK_CRYPT_AsymDecrypt(ctx, 1, &key, Input(theirs), &out), 0);
    EXPECT_EQ(out.bytes(), data);
    ASSERT_EQ(CLTK_CRYPT_AsymEncrypt(ctx, 1, &key, Input(data), &out), 0);
    // `out` is both input and output here. What the private key (1) encrypted is opened with the
    // public key (2), the reverse of the first exchange.
    ASSERT_EQ(CLTK_CRYPT_AsymDecrypt(ctx, 2, &publicKey, &out, &out), 0);
    EXPECT_EQ(out.bytes(), data);
    // A block padded otherwise fails, rather than giving random bytes as OpenSSL 3.2 would.
    const ByteString oaep = openssl(peer + "-encrypt -pkeyopt rsa_padding_mode:oaep -in data");
    EXPECT_EQ(CLTK_CRYPT_AsymDecrypt(ctx, 1, &key, Input(oaep), &out), 5006);

    EXPECT_EQ(CLTK_CRYPT_AsymEncrypt(ctx, 3, &key, Input(data), &out), 5014);
    CLTK_CRYPT_SetRSAVersion(ctx, 2);
    // The version applies to both directions: the cipher-text that decrypted above fails under
    // version 2, although neither it nor the key has changed.
    EXPECT_EQ(CLTK_CRYPT_AsymEncrypt(ctx, 2, &publicKey, Input(data), &out), 5005);
    EXPECT_EQ(CLTK_CRYPT_AsymDecrypt(ctx, 1, &key, Input(theirs), &out), 5006);
    EXPECT_EQ(CLTK_CRYPT_GenKeyPair(ctx, 48, &key, &publicKey), 5018);
    EXPECT_EQ(CLTK_CRYPT_GenKeyPair(ctx, 64, &key, &publicKey), 5016);
}

TEST_F(Crypt, GeneratedKcdsaKeysSignWithTheirPublicKeyAtHand) {
    Output publicKey;
    ASSERT_EQ(CLTK_CRYPT_GenKeyPair(ctx, 32, &key, &publicKey), 0);
    char name[128];
    char size[20];
    ASSERT_EQ(CLTK_PRIKEY_GetPriKeyInfo(ctx, &key, name, size), 0);
    EXPECT_EQ(name + std::string(" ") + size, "KCDSA 1024 Bits");
    // KCDSA hashes data of the public key along with the message, so signing needs the certificate
    // or public key as well; without it the call fails.
    EXPECT_EQ(CLTK_CRYPT_Sign(ctx, nullptr, &key, 3, Input(data), &out), 5008);
    for (const int digest : {1, 3}) {
        ASSERT_EQ(CLTK_CRYPT_Sign(ctx, &publicKey, &key, digest, Input(data), &out), 0);
        EXPECT_EQ(CLTK_CRYPT_Verify(ctx, &publicKey, digest, Input(data), &out), 0);
    }
    forEachFlip(out.bytes(), 1, [&](const ByteString& bad) {
        EXPECT_EQ(CLTK_CRYPT_Verify(ctx, &publicKey, 3, Input(data), Input(bad)), 5009);
    });
    // `out` holds the signature of the last round, digest 3. The text differs from the signed one,
    // so even a flip that left the key's meaning alone would end in 5009, and no damaged key may
    // give another result.
    forEachFlip(publicKey.bytes(), 5, [&](const ByteString& bad) {
        EXPECT_EQ(CLTK_CRYPT_Verify(ctx, Input(bad), 3, text("other"), &out), 5009);
    });
}

TEST_F(Crypt, KcdsaVerifiesTheStandardsExample) {
    SKIP_WITHOUT_SHARED_DATA();
    namespace der = keystead::kit::der;
    const std::string all = readText(sharedData("kcdsa/ttak-ko-12.0001-r4.txt"));
    // Takes the example that follows this heading; a search from the start of the file could hit
    // the numbers of another one.
    const std::string example = all.substr(all.find("QBits = 256\nHash = SHA256"));
    const auto value = [&](const std::string& name) {
        // The 4 is the newline before the name and the three characters " = " after it, so `start`
        // is the first hex digit. The leading newline keeps a short name such as "P" from matching
        // the end of a longer one.
        const size_t start = example.find("\n" + name + " = ") + name.size() + 4;
        return fromHex(example.substr(start, example.find('\n', start) - start));
    };
    const auto number = [&](const char* name) { return der::unsignedInteger(value(name)); };
    // The public key is put together by hand: P, Q and G as the algorithm's parameters, and Y as
    // an INTEGER inside the BIT STRING. In the signature R is a BIT STRING and S an INTEGER.
    const ByteString publicKey =
        der::sequence({der::algorithm("1.2.410.200004.1.21",
                                      der::sequence({number("P"), number("Q"), number("G")})),
                       der::bitString(number("Y"))});
    const ByteString signature = der::sequence({der::bitString(value("R")), number("S")});
    EXPECT_EQ(CLTK_CRYPT_Verify(ctx, Input(publicKey), 4, Input(value("Msg")), Input(signature)),
              0);
}

}  // namespace
}  // namespace test::offline
