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

TEST(AgentKeyBlob, GivesItsKeyOnlyWhenWhole) {
    auto record = common::AgentKeyBlob::generate();
    EXPECT_EQ(EVP_PKEY_get_bits(common::AgentKeyBlob::unwrap(record).get()), 2048);
    record.pop_back();
    EXPECT_FALSE(common::AgentKeyBlob::unwrap(record));
}

}  // namespace
