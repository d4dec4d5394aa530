/*
 * Checks SaveTokenUtil, which stores whole certificate and key pairs on a card and reads them
 * back. Pairs go in through the write helper and come out through readKeys or readCerts, while
 * item shows what the card really holds. The card's format marker decides the form of a stored
 * signing key: with it the key file is kept as it is, without it the random value is split off and
 * rejoined on reading. The remaining tests cover refused secrets, oversized pairs and removal that
 * partly fails.
 */
#include "pkitoolkit/src/pkcs/card/save_token_util.h"

#include <gmock/gmock.h>

#include <QString>
#include <filesystem>
#include <memory>
#include <string>

#include "pkitoolkit/src/pkcs/card/save_token.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "tests/pkitoolkit/crypto/peer.h"
#include "tests/pkitoolkit/expect_failure.h"
#include "tests/pkitoolkit/tokens/card_suite.h"
#include "tests/pkitoolkit/tokens/pairs.h"
#include "tests/support/practice_card.h"

namespace {

using namespace QMPKI;
namespace fs = std::filesystem;

const ByteArray kPin(test::PracticeCard::kPin);
using test::kPassword;
using test::kRandom;
using test::opened;
using test::Pair;

class StorageTokenPairs : public test::CardSuite {
protected:
    void SetUp() override { card->command("new"); }

    // Without a key-management pair, both its certificate and its key are passed as null. The
    // decoded certificates are locals, so they last just for the call.
    static void write(Pair& signPair, Pair* kmPair = nullptr) {
        X509Certificate signCert;
        signCert.decode(signPair.certificate);
        X509Certificate kmCert;
        if (kmPair != nullptr) {
            kmCert.decode(kmPair->certificate);
        }
        SaveTokenUtil::writeCertAndKey(ByteArray(), kPin, QString(kPassword), &signCert,
                                       &signPair.keyFile, kmPair ? &kmCert : nullptr,
                                       kmPair ? &kmPair->keyFile : nullptr);
    }

    struct Keys {
        ByteArray signEncKey, signPriKey, kmEncKey, kmPriKey, signRandom;
    };
    // Gathers the five outputs in one value. An empty reader name leaves the choice of reader to
    // the call.
    static Keys readKeys(const char* password = kPassword) {
        Keys keys;
        SaveTokenUtil::readKeys(ByteArray(), kPin, ByteArray(password), &keys.signEncKey,
                                &keys.signPriKey, &keys.kmEncKey, &keys.kmPriKey, &keys.signRandom);
        return keys;
    }
};

TEST_F(StorageTokenPairs, WithoutTheMarkerTheRandomValueIsAnItemOfItsOwn) {
    write(*sign, km.get());
    EXPECT_EQ(item(TOKEN_SIGN_RANDOM), kRandom);
    // The signing key on the card has lost its random value, which is now the separate 20-byte
    // item, while the key-management key keeps its own inside.
    EXPECT_EQ(opened(item(TOKEN_SIGN_PRI_KEY)), sign->bareKey);
    EXPECT_EQ(opened(item(TOKEN_KM_PRI_KEY)), km->keyWithRandom);
    EXPECT_EQ(item(TOKEN_SIGN_CERT), sign->certificate);
    EXPECT_EQ(item(TOKEN_KM_CERT), km->certificate);
    // Writing also leaves the re-encrypted signing key in the working directory, and the file must
    // be readable and writable by its owner alone.
    EXPECT_EQ(opened(test::fileArray("newsignEncKey.ber")), sign->bareKey);
    EXPECT_EQ(fs::status("newsignEncKey.ber").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);

    const Keys keys = readKeys();
    EXPECT_EQ(keys.signPriKey, sign->keyWithRandom);
    EXPECT_EQ(keys.signRandom, kRandom);
    // Reading puts the random value back and encrypts again, so the test compares the opened
    // content and not the file's bytes.
    EXPECT_EQ(opened(keys.signEncKey), sign->keyWithRandom);
    EXPECT_EQ(keys.kmPriKey, km->keyWithRandom);
    EXPECT_EQ(opened(keys.kmEncKey), km->keyWithRandom);
}

TEST_F(StorageTokenPairs, WithTheMarkerKeysPassUnchanged) {
    card->command("new marker");
    write(*sign);
    EXPECT_EQ(item(TOKEN_SIGN_PRI_KEY), sign->keyFile);
    // The separate random item stays blank at 38 zero bytes. The value readKeys returns below
    // comes from inside the key file.
    EXPECT_EQ(item(TOKEN_SIGN_RANDOM), ByteArray(platform::Bytes(38)));

    const Keys keys = readKeys();
    EXPECT_EQ(keys.signEncKey, sign->keyFile);
    EXPECT_EQ(keys.signPriKey, sign->keyWithRandom);
    EXPECT_EQ(keys.signRandom, kRandom);
    EXPECT_TRUE(keys.kmPriKey.isEmpty());

    ByteArray reader;
    ByteArray signCert;
    // The preset text shows that an absent key-management certificate leaves its output as it was,
    // and the call does not fail.
    ByteArray kmCert("untouched");
    SaveTokenUtil::readCerts(kPin, &reader, &signCert, &kmCert);
    EXPECT_EQ(signCert, sign->certificate);
    EXPECT_EQ(kmCert, ByteArray("untouched"));
    EXPECT_EQ(reader, ByteArray(test::PracticeCard::kReader));
}

TEST_F(StorageTokenPairs, AKeyUnderACipherNotOfferedIsNoWrongPassword) {
    // The marker is needed here: without it, writing has to open the key to split off the random
    // value and would meet the cipher first. With it, the AES-256 file reaches the card unchanged
    // and readKeys is the one to name the algorithm's identifier.
    card->command("new marker");
    Pair sealed = *sign;
    sealed.keyFile = test::opensslOn(
        sign->keyWithRandom,
        std::string("pkcs8 -topk8 -inform DER -outform DER -v2 aes256 -passout pass:") + kPassword);
    write(sealed);
    EXPECT_FAILURE(NoSuchAlgorithmException, 2005, "(2.16.840.1.101.3.4.1.42)", readKeys());
}

TEST_F(StorageTokenPairs, AWrongPasswordOrPinIsReportedAtOnce) {
    write(*sign);
    EXPECT_FAILURE(InvalidPrivateKeyInfoException, 3029,
                   "인증서 암호가 틀립니다. 다시 확인하시기 바랍니다.(", readKeys("wrong"));
    // The marker is read first, and a refused PIN ends the operation there.
    const ByteArray wrongPin("87654321");
    EXPECT_FAILURE(DeviceErrorException, 7510, "남은 재시도 가능횟수:2",
                   SaveTokenUtil::readKeys(ByteArray(), wrongPin, ByteArray(kPassword), nullptr,
                                           nullptr, nullptr, nullptr, nullptr));
    // A drop from 3 to 2 shows that the refused PIN was sent once, although the operation reads
    // several items. The write below costs one more try in the same way.
    EXPECT_EQ(card->command("tries"), "2");
    X509Certificate certificate;
    certificate.decode(sign->certificate);
    EXPECT_FAILURE(DeviceErrorException, 7510, "남은 재시도 가능횟수:1",
                   SaveTokenUtil::writeCertAndKey(ByteArray(), wrongPin, QString(kPassword),
                                                  &certificate, &sign->keyFile, nullptr, nullptr));
    EXPECT_EQ(card->command("tries"), "1");
}

TEST_F(StorageTokenPairs, APairThatDoesNotFitLeavesTheStoredOneAlone) {
    write(*sign, km.get());
    // The 1500-character comment pushes the certificate past the 1998 bytes its file can hold, and
    // the assertion guards that premise.
    Pair large = test::makePair("large", "-addext nsComment=" + std::string(1500, 'x'));
    ASSERT_GT(large.certificate.length(), 1998u);
    // The oversized certificate is tried once on the signing side and once on the key-management
    // side. In the second case the signing pair would fit, yet the whole call must fail.
    for (const auto& [signPair, kmPair] :
         {std::pair{&large, km.get()}, std::pair{sign.get(), &large}}) {
        EXPECT_FAILURE(DeviceErrorException, 7514, "데이터 크기가 파일 사이즈보다 큽니다.",
                       write(*signPair, kmPair));
        const Keys keys = readKeys();
        EXPECT_EQ(keys.signPriKey, sign->keyWithRandom);
        EXPECT_EQ(keys.kmPriKey, km->keyWithRandom);
        EXPECT_EQ(item(TOKEN_SIGN_CERT), sign->certificate);
    }
}

TEST_F(StorageTokenPairs, RemoveAllBlanksThePairsAndReportsWhatFailed) {
    write(*sign, km.get());
    SaveTokenUtil::removeAll(ByteArray(), kPin);
    for (const auto type : {TOKEN_SIGN_CERT, TOKEN_SIGN_PRI_KEY, TOKEN_KM_CERT, TOKEN_KM_PRI_KEY}) {
        EXPECT_FAILURE(DeviceErrorException, 7512, "해당 파일이 없습니다.", item(type)) << type;
    }
    EXPECT_EQ(item(TOKEN_SIGN_RANDOM), ByteArray(platform::Bytes(38)));

    // A token without a key-management application holds a signing pair alone.
    card->command("new e_map");
    write(*sign);
    // Removal must succeed here too, so the missing key-management application does not count as a
    // failure.
    SaveTokenUtil::removeAll(ByteArray(), kPin);

    // The signing file of 40 records, the key file of 30 and the random value come first.
    card->command("new");
    write(*sign, km.get());
    // 40 + 30 + 1 = 71 updates succeed and the next one, the first on the key-management
    // certificate, fails.
    card->command("fail_after 71 6581");
    EXPECT_FAILURE(DeviceErrorException, 1009, "", SaveTokenUtil::removeAll(ByteArray(), kPin));
    EXPECT_EQ(item(TOKEN_KM_CERT), km->certificate);
    // The key-management key is gone although the certificate before it failed, so removal carries
    // on past an error and reports it at the end.
    EXPECT_FAILURE(DeviceErrorException, 7512, "해당 파일이 없습니다.", item(TOKEN_KM_PRI_KEY));
}

TEST_F(StorageTokenPairs, CheckConnectAnswersForAnEmptyTokenToo) {
    ByteArray reader;
    EXPECT_TRUE(SaveTokenUtil::checkConnect(kPin, &reader));
    EXPECT_EQ(reader, ByteArray(test::PracticeCard::kReader));
    // A refused PIN is answered with false here, where reading and writing throw.
    EXPECT_FALSE(SaveTokenUtil::checkConnect(ByteArray("87654321"), &reader));
}

}  // namespace
