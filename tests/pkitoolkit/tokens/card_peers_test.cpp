// Pairs that one card program wrote, read by the others: the storage token utilities, the IC card
// class and the certificate manager's card functions share the key and certificate files.
#include <gmock/gmock.h>

#include <QString>
#include <memory>
#include <string>

#include "pkitoolkit/src/pkcs/card/save_token.h"
#include "pkitoolkit/src/pkcs/card/save_token_util.h"
#include "pkitoolkit/src/pkcs/card/smart_card.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "tests/pkitoolkit/expect_failure.h"
#include "tests/pkitoolkit/tokens/card_suite.h"
#include "tests/pkitoolkit/tokens/manager_card.h"
#include "tests/pkitoolkit/tokens/pairs.h"
#include "tests/support/practice_card.h"

namespace {

using namespace QMPKI;
using test::kPassword;
using test::kRandom;
using test::opened;
using test::Pair;

const ByteArray kPin(test::PracticeCard::kPin);
constexpr int kSign = 1;
constexpr int kKm = 2;

class CardPeers : public test::CardSuite {
protected:
    // What the manager reads of both pairs, each as certificate and plain key.
    struct Read {
        ByteArray signCert, signKey, kmCert, kmKey;
    };
    Read readByManager() {
        platform::Bytes bytes;
        Read read;
        EXPECT_EQ(manager.readCertificate(kSign, &bytes), 0);
        read.signCert = ByteArray(bytes);
        EXPECT_EQ(manager.readKey(kSign, kPassword, &bytes), 0);
        read.signKey = ByteArray(bytes);
        EXPECT_EQ(manager.readCertificate(kKm, &bytes), 0);
        read.kmCert = ByteArray(bytes);
        EXPECT_EQ(manager.readKey(kKm, kPassword, &bytes), 0);
        read.kmKey = ByteArray(bytes);
        return read;
    }
    // The manager reads both pairs as written, each key with its random value.
    void expectPairsReadByManager() {
        const Read read = readByManager();
        EXPECT_EQ(read.signCert, sign->certificate);
        EXPECT_EQ(read.signKey, sign->keyWithRandom);
        EXPECT_EQ(read.kmCert, km->certificate);
        EXPECT_EQ(read.kmKey, km->keyWithRandom);
    }
    void writeByManager() {
        ASSERT_EQ(
            manager.write(kSign, sign->certificate.view(), sign->keyWithRandom.view(), kPassword),
            0);
        ASSERT_EQ(manager.write(kKm, km->certificate.view(), km->keyWithRandom.view(), kPassword),
                  0);
    }

    struct Keys {
        ByteArray signEncKey, signPriKey, kmEncKey, kmPriKey, signRandom;
    };
    static Keys readByUtilities() {
        Keys keys;
        SaveTokenUtil::readKeys(ByteArray(), kPin, ByteArray(kPassword), &keys.signEncKey,
                                &keys.signPriKey, &keys.kmEncKey, &keys.kmPriKey, &keys.signRandom);
        return keys;
    }
    static void writeByUtilities() {
        X509Certificate signCert;
        signCert.decode(sign->certificate);
        X509Certificate kmCert;
        kmCert.decode(km->certificate);
        SaveTokenUtil::writeCertAndKey(ByteArray(), kPin, QString(kPassword), &signCert,
                                       &sign->keyFile, &kmCert, &km->keyFile);
    }
    static void expectCertificatesForUtilities() {
        ByteArray reader;
        ByteArray signCert;
        ByteArray kmCert;
        SaveTokenUtil::readCerts(kPin, &reader, &signCert, &kmCert);
        EXPECT_EQ(signCert, sign->certificate);
        EXPECT_EQ(kmCert, km->certificate);
    }

    // The IC card's functions take the PIN by reference.
    ByteArray pin{test::PracticeCard::kPin};

    std::unique_ptr<SmartCard> connectedCard() {
        auto smartCard = std::make_unique<SmartCard>();
        ByteArray reader(test::PracticeCard::kReader);
        EXPECT_TRUE(smartCard->cardConnect(reader));
        return smartCard;
    }
    void writeByIcCard() {
        const auto smartCard = connectedCard();
        ByteArray none;
        ByteArray password(kPassword);
        for (const auto& [pair, signing] : {std::pair{sign.get(), true}, {km.get(), false}}) {
            ByteArray key = pair->keyFile;
            ByteArray cert = pair->certificate;
            const int keyLength = static_cast<int>(key.length());
            const int certLength = static_cast<int>(cert.length());
            ASSERT_TRUE(signing ? smartCard->setSigninfo(pin, none, key, keyLength, password, cert,
                                                         certLength, ByteArray())
                                : smartCard->setKMinfo(pin, none, key, keyLength, password, cert,
                                                       certLength))
                << smartCard->getLastError()->c_str();
        }
    }

    test::ManagerCard manager;
};

// Without the marker the signing key is stored bare and its random value apart; with it the key
// keeps the random value inside. Either way the other programs find the same pair.
TEST_F(CardPeers, TheManagersPairsAreReadByTheToolkit) {
    for (const char* kind : {"new", "new marker"}) {
        SCOPED_TRACE(kind);
        card->command(kind);
        writeByManager();
        expectCertificatesForUtilities();
        const Keys keys = readByUtilities();
        EXPECT_EQ(keys.signPriKey, sign->keyWithRandom);
        EXPECT_EQ(keys.signRandom, kRandom);
        EXPECT_EQ(opened(keys.signEncKey), sign->keyWithRandom);
        // The manager keeps no random value with the key-management key of a card.
        EXPECT_EQ(keys.kmPriKey, std::string(kind) == "new" ? km->bareKey : km->keyWithRandom);

        const auto smartCard = connectedCard();
        ByteArray key;
        ByteArray cert;
        ByteArray random;
        ASSERT_TRUE(smartCard->getSigninfo(pin, &key, &cert, &random));
        EXPECT_EQ(cert, sign->certificate);
        EXPECT_EQ(opened(key), std::string(kind) == "new" ? sign->bareKey : sign->keyWithRandom);
        if (std::string(kind) == "new") {
            EXPECT_EQ(random, ByteArray(std::string(kRandom.text()) + std::string(18, '\0')));
        }
        ASSERT_TRUE(smartCard->getKMinfo(pin, &key, &cert));
        EXPECT_EQ(cert, km->certificate);
        EXPECT_EQ(opened(key), keys.kmPriKey);
    }
}

TEST_F(CardPeers, TheToolkitsPairsAreReadByTheManager) {
    for (const char* kind : {"new", "new marker"}) {
        SCOPED_TRACE(kind);
        card->command(kind);
        writeByUtilities();
        expectPairsReadByManager();
    }
    // The IC card writes the keys as given, and the random value apart as well.
    card->command("new");
    writeByIcCard();
    expectPairsReadByManager();
    expectCertificatesForUtilities();
    const Keys keys = readByUtilities();
    EXPECT_EQ(keys.signPriKey, sign->keyWithRandom);
    EXPECT_EQ(keys.signRandom, kRandom);
    EXPECT_EQ(keys.kmEncKey, km->keyFile);
}

}  // namespace
