#include <QString>
#include <memory>

#include "cryptomodule/api/module.h"
#include "pkitoolkit/src/asn1/modules/crmf.h"
#include "pkitoolkit/src/crypto/hmac.h"
#include "pkitoolkit/src/crypto/key_derivation.h"
#include "pkitoolkit/src/crypto/message_digest.h"
#include "pkitoolkit/src/util/util.h"
#include "tests/pkitoolkit/crypto/peer.h"

namespace {

using test::opensslOn;

TEST(MessageDigest, AgreesWithOpensslInOneCallInPiecesAndAsHmac) {
    const ByteArray message("abcdef");
    for (const std::string name : {"MD5", "SHA1", "SHA256", "SHA384", "SHA512"}) {
        SCOPED_TRACE(name);
        const ByteArray expected = opensslOn(message, "dgst -binary -" + name);
        const std::unique_ptr<MessageDigest> digest(MessageDigest::getInstance(name.c_str()));
        ByteArray value;
        digest->update(ByteArray("discarded"));
        digest->reset();
        digest->update(message.data(), 7, 3);
        digest->digest(message, &value);
        EXPECT_EQ(value, expected);
        digest->update(ByteArray());
        digest->update('d');
        digest->update(ByteArray("ef"));
        digest->digest(&value);
        EXPECT_EQ(value, expected);

        HMac().generateHMac(value, message, "key", name.c_str());
        EXPECT_EQ(value, opensslOn(message, "dgst -binary -hmac key -" + name));
    }
}

TEST(MessageDigest, IsFoundByAlgorithmTypeAndIdentifier) {
    ByteArray value;
    EXPECT_EQ(Util::generateHashValue(kAlgHas160, "abc", &value), 20);
    EXPECT_EQ(value, test::hexArray(test::shell("printf abc | rhash -p %{has160} -")));
    EXPECT_EQ(Util::generateHashValue(kAlgSha384WithRsa, "abc", &value), 48);
    EXPECT_FAILURE(NoSuchAlgorithmException, 2007, "(MD2)",
                   Util::generateHashValue(kAlgMd2WithRsa, "abc", &value));
    const std::unique_ptr<MessageDigest> digest(
        MessageDigest::getInstanceByOID("1.2.840.113549.1.1.11"));
    EXPECT_STREQ(digest->getAlgorithm(), "SHA256");
}

TEST(MessageDigest, RefusalOfTheModuleIsNeverADigest) {
    MD5 digest;
    ByteArray value;
    SetModuleOperateMode_APPROVED();
    EXPECT_FAILURE(HashingException, 2006, "error", digest.update('a'));
    EXPECT_FAILURE(HashingException, 2006, "error", digest.digest(&value));
    SetModuleOperateMode_NonAPPROVED();
    EXPECT_TRUE(value.isEmpty());
}

TEST(PasswordBasedMac, IsHmacSha1UnderEightBytesOfTheDigestOfSaltAndPassword) {
    const auto sha256 = [](const ByteArray& data) { return opensslOn(data, "sha256 -binary"); };
    ByteArray key = sha256(sha256(sha256("salt12345678")));
    key.resize(8);
    const QMPKI::AlgorithmIdentifier owf("2.16.840.1.101.3.4.2.1");
    QMPKI::__shared37 parameter("salt", owf, 3, owf);

    ByteArray mac;
    PasswordBasedMac().generatePasswordBasedMac(mac, parameter, "data", "1234-56 78");
    EXPECT_EQ(mac,
              opensslOn("data", "sha1 -binary -mac HMAC -macopt hexkey:" + platform::toHex(key)));

    parameter.set_iterationCount(0x7FFFFFFF);
    EXPECT_FAILURE(InvalidParameterException, 1009, "2147483647",
                   PasswordBasedMac().generatePasswordBasedMac(mac, parameter, "data", "1234"));
}

TEST(Pkcs12Kdf, AgreesWithOpensslUpToThirtyOnePasswordBytes) {
    const ByteArray password(std::string(32, 'p'));
    const ByteArray salt = test::hexArray("00ffffffffffffff");
    std::string wide;
    for (int index = 0; index < 31; ++index) {
        wide += "0070";
    }
    ByteArray key;
    pkitoolkit::pkcs12Kdf(kKdfMacKey, 8 * 50, password.data(), 31, salt.data(), 8, 5, &key);
    EXPECT_EQ(key, opensslOn({},
                             "kdf -binary -keylen 50 -kdfopt digest:SHA1 -kdfopt id:3 "
                             "-kdfopt iter:5 -kdfopt hexsalt:00ffffffffffffff "
                             "-kdfopt hexpass:" +
                                 wide + "0000 PKCS12KDF"));
    EXPECT_FAILURE(
        NotYetImplementationException, 2008, "512보다",
        pkitoolkit::pkcs12Kdf(kKdfKey, 40, password.data(), 32, salt.data(), 8, 1, &key));
    EXPECT_FAILURE(InvalidParameterException, 1009, "8의 배수",
                   pkitoolkit::pkcs12Kdf(kKdfKey, 44, password.data(), 1, salt.data(), 8, 1, &key));
}

}  // namespace
