#include "tests/keystead/storage/storage_test.h"
#include "tests/support/practice_card.h"
#include "tests/support/soft_token.h"

namespace test::storage {
namespace {

constexpr const char* kPin = PracticeCard::kPin;
constexpr const char* kWrongPin = "00000000";

class Card : public Storage {
protected:
    Card() { CLTK_MEDIA_Load(ctx, "NpkiCard.dll", 0); }

    void fill() {
        hold(kim);
        ASSERT_EQ(wrapper.WriteCardCertNKey(kPassword, kPin, false), 0);
    }

    // Those of "sign-certificate", "sign-key", "km-certificate" and "km-key" that the card has.
    std::vector<std::string> contents() {
        std::vector<std::string> present;
        for (const auto& [kind, name] : {std::pair{1, "sign"}, std::pair{2, "km"}}) {
            if (CLTK_MEDIA_CARD_ReadCert(ctx, kind, kPin, &out) == 0) {
                present.push_back(std::string(name) + "-certificate");
            }
            if (CLTK_MEDIA_CARD_ReadPriKey(ctx, kind, kPin, "", &out) == 0) {
                present.push_back(std::string(name) + "-key");
            }
        }
        return present;
    }

    std::string storedKeyAsText() {
        EXPECT_EQ(CLTK_MEDIA_CARD_ReadPriKey(ctx, 1, kPin, "", &out), 0);
        writeFile("stored.key", out.view());
        return openssl("asn1parse -inform der -in stored.key");
    }

    PracticeCard card;
    const Subscriber kim{"kim"};
};

TEST_F(Card, FunctionsGiveTheirCodesAndTexts) {
    EXPECT_EQ(CLTK_MEDIA_Load(ctx, "NpkiCard.dll", 0), 2509);
    EXPECT_EQ(CLTK_MEDIA_CARD_ReadCert(ctx, 1, "", &out), 1004);
    EXPECT_EQ(CLTK_MEDIA_CARD_ReadCert(ctx, 3, kPin, &out), 6009);
    EXPECT_EQ(CLTK_MEDIA_CARD_ReadCert(ctx, 1, kPin, &out), 2502);
    EXPECT_EQ(CLTK_MEDIA_CARD_CheckCardIDInfo(ctx, 1, kPin, &out), 2525);
    EXPECT_EQ(CLTK_MEDIA_CARD_DeletePriKey(ctx, 1, kPin, "any"), 0);
    EXPECT_EQ(CLTK_MEDIA_CARD_WritePriKey(ctx, 1, 24, kPin, "x", Input(kim.sign.key)), 5000);
    EXPECT_EQ(CLTK_MEDIA_CARD_WritePriKey(ctx, 1, 48, kPin, "x", text("no key")), 2000);
    EXPECT_EQ(CLTK_MEDIA_CARD_ReadCert(ctx, 1, kWrongPin, &out), 2515);
    EXPECT_THAT(errorText(), StartsWith("[CLTK_MEDIA_CARD_ReadCert] PIN 번호를 확인하세요. "
                                        "<dynamiclib> fnc=PKI_STORAGE_Read,errcode=0x101,msg="));
    fill();
    // 0xC000 is no storage index. 0x1000 is one, which this card lacks.
    EXPECT_EQ(CLTK_MEDIA_CARD_ReadCert(ctx, 0xC001, kPin, &out), 0);
    EXPECT_EQ(CLTK_MEDIA_CARD_ReadCert(ctx, 0x1001, kPin, &out), 2504);
    EXPECT_EQ(CLTK_MEDIA_CARD_DeletePriKey(ctx, 1, kPin, "wrong"), 2004);
    EXPECT_EQ(CLTK_MEDIA_CARD_DeletePriKey(ctx, 1, kPin, "hcenwyiqybnuasb"), 0);
    EXPECT_THAT(contents(), ElementsAre("sign-certificate", "km-certificate", "km-key"));
    card.command("remove");
    EXPECT_EQ(CLTK_MEDIA_CARD_ReadCert(ctx, 1, kPin, &out), 2514);

    EXPECT_EQ(CLTK_MEDIA_Unload(ctx), 0);
    EXPECT_EQ(CLTK_MEDIA_Unload(ctx), 0);
    EXPECT_EQ(CLTK_MEDIA_CARD_ReadCert(ctx, 1, kPin, &out), 2513);
    EXPECT_EQ(CLTK_MEDIA_Load(ctx, "Absent.dll", 0), 2510);
    ASSERT_EQ(CLTK_MEDIA_Load(ctx, SoftToken::plainDriver().c_str(), 0), 0);
    EXPECT_EQ(CLTK_MEDIA_CARD_ReadCert(ctx, 3, kPin, &out), 2512);
}

TEST_F(Card, RandomSurvivesAPasswordChangeInEitherLayout) {
    for (const auto& [command, scheme] :
         {std::pair{"new", "1.2.410.200004.1.15"}, std::pair{"new marker", "PBES2"}}) {
        SCOPED_TRACE(command);
        card.command(command);
        fill();
        EXPECT_EQ(wrapper.CheckPWD("", "wrong", kPin, kMediaSmartCard, 1), 9502);
        EXPECT_EQ(wrapper.CheckPWD("", "", kPin, kMediaSmartCard, 1), 9502);
        for (const int kind : {1, 2}) {
            EXPECT_EQ(wrapper.ChangePWD("", kPassword, "new one", kPin, kMediaSmartCard, kind), 0);
        }
        EXPECT_THAT(storedKeyAsText(), HasSubstr(scheme));
        EXPECT_EQ(wrapper.ReadCardCertNKeys(kPassword, kPin), 9502);
        ASSERT_EQ(wrapper.ReadCardCertNKeys("new one", kPin), 0);
        EXPECT_EQ(wrapper.signingPair().key, kim.sign.key);
        EXPECT_EQ(wrapper.kmPair().key, kim.km.key);
    }
}

TEST_F(Card, KeyWithoutRandomDoesNotInheritTheFormerOne) {
    fill();
    ASSERT_EQ(CLTK_MEDIA_CARD_WritePriKey(ctx, 1, 48, kPin, "x", Input(kim.km.key)), 0);
    ASSERT_EQ(CLTK_MEDIA_CARD_ReadPriKey(ctx, 1, kPin, "x", &out), 0);
    EXPECT_EQ(out.bytes(), kim.km.key);
}

TEST_F(Card, IsListedAndRead) {
    const auto load = [&](int mask, const char* pin) {
        return list.LoadCertList(kMediaSmartCard, mask, "", pin, rows);
    };
    EXPECT_EQ(load(kAllCas, kPin), 9541);
    wrapper.SetCertNKeys(kim.sign.certificate, kim.sign.key, {}, {});
    ASSERT_EQ(wrapper.WriteCardCertNKey(kPassword, kPin, false), 0);
    EXPECT_EQ(load(kAllCas, kWrongPin), 9521);
    EXPECT_EQ(list.GetErrorInfo().code, 9505);
    EXPECT_EQ(list.GetErrorInfo().detail, 2515);
    EXPECT_EQ(load(kOwnCa, kPin), 9506);
    EXPECT_EQ(load(kYessignCa, kPin), 0);
    EXPECT_THAT(rows, IsEmpty());
    ASSERT_EQ(load(kAllCas, kPin), 0);
    ASSERT_THAT(rows, SizeIs(1));
    EXPECT_EQ(rows[0].location, "SMARTCARD");
    EXPECT_EQ(user.waitTexts.back(), "저장토큰으로부터 인증서를 읽고있습니다.");

    EXPECT_EQ(list.ReadSignCertNKey(rows[0], true, kPin, "wrong", data), 9502);
    EXPECT_EQ(list.ReadCertNKeyByKind(rows[0], true, kPin, kPassword, 2, data), 9541);
    ASSERT_EQ(list.ReadSignCertNKey(rows[0], true, kPin, kPassword, data), 0);
    EXPECT_EQ(data.privateKey, kim.sign.key);
    EXPECT_EQ(data.random.text(), "UNDEFINE");
    EXPECT_EQ(wrapper.ChangePWD("", kPassword, "x", kPin, kMediaSmartCard, 2), 0);
}

TEST_F(Card, PairsTravelToTheDiskAndBackAndIntoAPfx) {
    fill();
    EXPECT_EQ(wrapper.CopyCardCertToDisk("wrong", kPin), 2004);
    ASSERT_EQ(wrapper.CopyCardCertToDisk(kPassword, kPin), 0);
    EXPECT_TRUE(isUsablePair(diskFolder(), "sign"));
    EXPECT_TRUE(isUsablePair(diskFolder(), "km"));

    card.command("new marker");
    EXPECT_EQ(wrapper.CopyDiskCertToCard(textOf(diskFolder()), "wrong", kPin), 9502);
    EXPECT_THAT(contents(), IsEmpty());
    ASSERT_EQ(wrapper.CopyDiskCertToCard(textOf(diskFolder()), kPassword, kPin), 0);
    ASSERT_EQ(wrapper.ReadCardCertNKeys(kPassword, kPin), 0);
    EXPECT_EQ(wrapper.signingPair().key, kim.sign.key);
    ASSERT_EQ(wrapper.ExportToPFX("card.pfx", "x"), 0);
    EXPECT_THAT(openssl("pkcs12 -in card.pfx -nodes -passin pass:x"),
                HasSubstr(readText("kim-km.pem")));

    card.command("new");
    ASSERT_EQ(wrapper.WriteCardCertNKey(kPassword, kPin, true), 0);
    EXPECT_THAT(contents(), ElementsAre("sign-certificate", "km-certificate"));

    card.command("new");
    std::filesystem::remove(diskFolder() / "kmCert.der");
    std::filesystem::remove(diskFolder() / "kmPri.key");
    EXPECT_EQ(wrapper.CopyDiskCertToCard(textOf(diskFolder()), kPassword, kPin), 0);
    EXPECT_EQ(wrapper.CopyCardCertToDisk(kPassword, kPin), 0);
}

TEST_F(Card, DeletionWithAWrongPasswordOrPinDeletesNothing) {
    fill();
    EXPECT_EQ(wrapper.DeleteCardCert("wrong", kPin, false), 2004);
    EXPECT_EQ(wrapper.DeleteCardCert("", kPin, false), 2004);
    EXPECT_EQ(wrapper.DeleteCardCert(kPassword, kWrongPin, false), 2515);
    EXPECT_EQ(wrapper.DeleteCardCert("", kWrongPin, true), 9527);
    EXPECT_EQ(card.command("tries"), "1");
    EXPECT_THAT(contents(), SizeIs(4));
    EXPECT_EQ(wrapper.DeleteCardCert(kPassword, kPin, false), 0);
    EXPECT_THAT(contents(), IsEmpty());

    wrapper.SetCertNKeys(kim.sign.certificate, kim.sign.key, {}, {});
    ASSERT_EQ(wrapper.WriteCardCertNKey(kPassword, kPin, false), 0);
    EXPECT_EQ(wrapper.DeleteCardCert(kPassword, kPin, false), 0);

    fill();
    writeFile(platform::dataFolder() / "zevra.conf", "[card]\nuncheckedDeletionPassword=other\n");
    EXPECT_EQ(CLTK_MEDIA_CARD_DeletePriKey(ctx, 1, kPin, "hcenwyiqybnuasb"), 2004);
    EXPECT_EQ(wrapper.DeleteCardCert("", kPin, true), 0);
    EXPECT_THAT(contents(), IsEmpty());
}

TEST_F(Card, EveryRefusedWriteAndAPulledCardAreReported) {
    hold(kim);
    int failures = 0;
    for (int result = -1; result != 0 && failures < 100; failures += result != 0) {
        card.command("fail_after " + std::to_string(failures) + " 6581");
        result = wrapper.WriteCardCertNKey(kPassword, kPin, false);
        EXPECT_THAT(result, testing::AnyOf(0, 9504, 9522));
    }
    EXPECT_GT(failures, 4);
    ASSERT_EQ(wrapper.ReadCardCertNKeys(kPassword, kPin), 0);
    EXPECT_EQ(wrapper.signingPair().key, kim.sign.key);
    EXPECT_EQ(wrapper.kmPair().key, kim.km.key);

    card.command("new");
    card.command("pull_after " + std::to_string(failures - 2));
    EXPECT_EQ(wrapper.WriteCardCertNKey(kPassword, kPin, false), 9504);
}

using IndexedCard = Storage;

TEST_F(IndexedCard, SigningKeyOfEachIndexHasItsOwnRandom) {
    const Subscriber kim("kim");
    ASSERT_EQ(CLTK_MEDIA_Load(ctx, "MemoryCard.dll", 0), 0);
    const std::pair<int, ByteString> keys[] = {{0x1001, kim.sign.key}, {0xB001, kim.km.key}};
    for (const auto& [kind, key] : keys) {
        ASSERT_EQ(CLTK_MEDIA_CARD_WritePriKey(ctx, kind, 48, kPin, "x", Input(key)), 0);
    }
    for (const auto& [kind, key] : keys) {
        ASSERT_EQ(CLTK_MEDIA_CARD_ReadPriKey(ctx, kind, kPin, "x", &out), 0);
        EXPECT_EQ(out.bytes(), key);
    }
    // Only at index 0 must the card have a file for the random.
    ASSERT_EQ(CLTK_MEDIA_CARD_WritePriKey(ctx, 1, 48, kPin, "x", Input(kim.km.key)), 0);
    EXPECT_EQ(CLTK_MEDIA_CARD_ReadPriKey(ctx, 1, kPin, "x", &out), 2519);
}

}  // namespace
}  // namespace test::storage
