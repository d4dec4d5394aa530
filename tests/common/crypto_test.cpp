#include "common/crypto.h"

#include <gmock/gmock.h>

#include "common/agent_key_blob.h"
#include "tests/support/files.h"

namespace {

using crypto::Cipher;
using crypto::CryptoException;
using test::hex;
using testing::StrEq;
using testing::ThrowsMessage;

const platform::Bytes kZeros(16);

TEST(Cipher, PadsAWholeBlockAndLeavesTheEmptyTextEmpty) {
    const Cipher seed(kZeros, kZeros, "SEED-CBC");
    const auto plain = hex("000102030405060708090A0B0C0D0E0F");  // RFC 4269, B.1
    const auto cipherText = seed.encrypt(plain);
    EXPECT_THAT(platform::toHex(cipherText),
                testing::MatchesRegex("5ebac6e0054e166819aff1cc6d346cdb.{32}"));
    EXPECT_EQ(platform::toBytes(seed.decrypt(cipherText)), plain);
    EXPECT_TRUE(seed.encrypt({}).empty());
}

TEST(Cipher, NamesItsFailures) {
    EXPECT_THAT([] { Cipher(kZeros, kZeros, "rot13"); },
                ThrowsMessage<CryptoException>(StrEq("UnsupportedAlgorithmException:rot13")));
    EXPECT_THAT([] { return Cipher(kZeros, kZeros, "aes-128-cbc").decrypt(hex("00")); },
                ThrowsMessage<CryptoException>(StrEq("DecryptFinal fail")));
    EXPECT_THROW(Cipher(kZeros, kZeros, "aes-256-cbc"), CryptoException);
}

// A cipher keyed once serves message after message, each from the IV, also after a failure.
TEST(Cipher, EachMessageStartsAfreshFromTheIv) {
    const Cipher aes(hex("06a9214036b8a15b512e03d534120006"),
                     hex("3dafba429d9eb430b422da802c9fac41"), "aes-128-cbc");
    const auto plain = platform::asBytes(std::string_view("Single block msg"));
    // RFC 3602, case 1, and the block of padding as the openssl command makes it.
    const auto expected = hex("e353779c1079aeb82708942dbe77181ab97c825e1c785146542d396941bce55d");
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(platform::toBytes(aes.encrypt(plain)), expected);
        EXPECT_THROW(static_cast<void>(aes.decrypt(hex("00"))), CryptoException);
        EXPECT_EQ(platform::toBytes(aes.decrypt(expected)), platform::toBytes(plain));
    }
}

TEST(AgentKeyBlob, GivesItsKeyOnlyWhenWhole) {
    auto record = common::AgentKeyBlob::generate();
    EXPECT_EQ(EVP_PKEY_get_bits(common::AgentKeyBlob::unwrap(record).get()), 2048);
    record.pop_back();
    EXPECT_FALSE(common::AgentKeyBlob::unwrap(record));
}

}  // namespace
