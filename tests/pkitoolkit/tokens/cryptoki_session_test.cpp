/*
 * Covers the life of a driver connection in CryptokiUtil: reading the driver list, loading and
 * freeing a library, then sessions, logins, token set-up and object searches on a software token.
 * SoftSession brings a test to the initialised state and leaves opening the session to it, while
 * the plain tests work without a connected token or load drivers themselves. Token faults are
 * provoked with setRules, and pkcs11-tool serves as an independent view of the token. The last
 * tests need no token, only the static name and template helpers.
 */
#include <gmock/gmock.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pkitoolkit/src/pkcs/pkcs11/cryptoki_util.h"
#include "tests/pkitoolkit/expect_failure.h"
#include "tests/support/command.h"
#include "tests/support/driver_list_cases.h"
#include "tests/support/files.h"
#include "tests/support/locations.h"
#include "tests/support/soft_token.h"
#include "tests/support/temp_home.h"

namespace {

using testing::HasSubstr;
using testing::Not;

const char* const kPin = test::SoftToken::kPin;
const char* const kSoPin = test::SoftToken::kSoPin;

void writeDriverList(const std::string& content) {
    test::writeFile(test::home() / "etc/zevra/npki_pkcs11.cnf", content);
}

// Goes by index until getTokenCnfInfo returns null, which marks the end. A semicolon follows each
// name, so "TokenA;Token;" also fixes the order, and no entries give an empty string.
std::string sectionNames(CryptokiUtil& util) {
    std::string names;
    for (int i = 0; util.getTokenCnfInfo(i) != nullptr; ++i) {
        names += std::string(util.getTokenCnfInfo(i)->getDriverSectionName()) + ";";
    }
    return names;
}

// The driver list file, read line by line as the drivers' installers write it.
TEST(DriverList, ReadsCompleteSectionsOnly) {
    const std::string complete =
        "Info=Example token\nName=/opt/a/liba.so\nPrograms=/opt/a/liba.so,/opt/a/b\n"
        "SignatureToken=/opt/a/a.sig\n";
    // The two expectations differ on purpose: names is the number returned by the reading,
    // sections the entries that can be used afterwards.
    struct Case {
        const char* name;
        std::string file;
        int names;
        const char* sections;
    };
    // A listed name counts once its section is found, but it becomes an entry only with all four
    // keys. So the section without Programs gives 1 and no entry. In the last case the bare "Name"
    // stops the reading: TokenB, already read, stays, and the complete lines after it come too
    // late for TokenA.
    const Case cases[] = {
        {"one of two complete", "[PKCS#11.Driver]\nDriver=TokenA TokenB\n[TokenA]\n" + complete, 1,
         "TokenA;"},
        {"blanks around =, no Driver piece",
         "[PKCS#11.Driver]\n  Driver = TokenA DriverX\r\n[TokenA]\r\n" + complete, 1, "TokenA;"},
        {"entry without Programs",
         "[PKCS#11.Driver]\nDriver=TokenA\n[TokenA]\nInfo=x\nName=/a.so\nSignatureToken=/a.sig\n",
         1, ""},
        {"unknown section", "[PKCS#11.Driver]\nDriver=TokenA\n[Other]\n" + complete, 0, ""},
        {"key without value ends reading",
         "[PKCS#11.Driver]\nDriver=TokenA TokenB\n[TokenB]\n" + complete + "[TokenA]\nName\n" +
             complete,
         1, "TokenB;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeDriverList(c.file);
        // A new utility for each case, so entries of the previous list cannot show up in this one.
        CryptokiUtil util;
        EXPECT_EQ(util.readTokenCnfListFromCnfFile(), c.names);
        EXPECT_EQ(sectionNames(util), c.sections);
    }
}

TEST(DriverList, AnExactSectionNameWinsOverAPrefix) {
    writeDriverList(
        "[PKCS#11.Driver]\nDriver=TokenA Token\n"
        "[Token]\nInfo=plain\nName= /opt/t.so\nPrograms=/opt/t.so\nSignatureToken=/opt/t.sig\n"
        "[TokenA]\nInfo=a\nName=/opt/a.so\nPrograms=/opt/a.so\nSignatureToken=/opt/a.sig\n");
    CryptokiUtil util;
    EXPECT_EQ(util.readTokenCnfListFromCnfFile(), 2);
    // Entries follow the Driver line, not the order of the sections. TokenA is looked up first and
    // must not take the [Token] section, whose name is only the beginning of its own.
    ASSERT_EQ(sectionNames(util), "TokenA;Token;");
    EXPECT_STREQ(util.getTokenCnfInfo(0)->getDriverName(), "/opt/a.so");
    // A value keeps its blanks.
    EXPECT_STREQ(util.getTokenCnfInfo(1)->getDriverName(), " /opt/t.so");
    EXPECT_EQ(util.getTokenCnfInfo(2), nullptr);
    EXPECT_EQ(util.getTokenCnfInfo(-1), nullptr);
}

TEST(DriverList, TakesWhatTheFileMeans) {
    for (const test::DriverListCase& c : test::driverListCases()) {
        SCOPED_TRACE(c.name);
        writeDriverList(c.file);
        CryptokiUtil util;
        EXPECT_EQ(util.readTokenCnfListFromCnfFile(), c.toolkitNames);
        std::string entries;
        for (int i = 0; const auto* entry = util.getTokenCnfInfo(i); ++i) {
            entries += std::string(entry->getDriverInfo()) + "=" + entry->getDriverName() + ";";
        }
        EXPECT_EQ(entries, c.toolkitEntries);
    }
}

TEST(DriverList, AMissingFileIsItsOwnError) {
    CryptokiUtil util;
    // No list is written in this test. An absent file throws, whereas a list without a matching
    // section only gives 0.
    EXPECT_FAILURE(DeviceErrorException, 7729, "환경파일을 읽을 수 없습니다.",
                   util.readTokenCnfListFromCnfFile());
}

TEST(TokenDriver, LoadFailuresAndCallsWithoutDriver) {
    CryptokiUtil util;
    // Both calls need a loaded driver and refuse with the same error instead of calling into
    // nothing.
    EXPECT_FAILURE(DeviceErrorException, 7731, "구동 프로그램이 지정되지 않았습니다.",
                   util.initialize());
    EXPECT_FAILURE(DeviceErrorException, 7731, "구동 프로그램이 지정되지 않았습니다.",
                   util.isBioToken());
    const std::string missing = (test::home() / "none.so").string();
    EXPECT_FAILURE(DeviceErrorException, 7731, "보안토큰 구동프로그램을 읽을 수 없습니다.",
                   util.loadTokenDriver(missing.c_str(), missing.size(), true));
    // A library that is no driver.
    const std::string other = (test::buildDir() / "lib/libZEVRA_CRYPT_DLL.so").string();
    EXPECT_FAILURE(DeviceErrorException, 7731, "보안토큰 구동프로그램에서 함수를 읽을 수 없습니다.",
                   util.loadTokenDriver(other.c_str(), other.size(), true));
    // A path of 261 characters gets the error for its length, not the one for a file that cannot
    // be read.
    const std::string tooLong(261, 'a');
    EXPECT_FAILURE(InvalidParameterException, 1009, "드라이버 경로의 길이가 너무 깁니다.",
                   util.loadTokenDriver(tooLong.c_str(), tooLong.size(), true));
}

TEST(TokenDriver, ALibraryIsTheFileThatTheCertificateManagerWouldLoad) {
    const test::SoftToken token;
    // The two ways of naming a library: a full path, here with Korean letters in it, and a bare
    // name, which is looked for beside the driver list in etc/zevra.
    const std::filesystem::path korean = test::home() / "토큰/libtoken.so";
    std::filesystem::create_directories(korean.parent_path());
    std::filesystem::create_directories(test::home() / "etc/zevra");
    std::filesystem::copy_file(test::SoftToken::driver(), korean);
    std::filesystem::copy_file(test::SoftToken::driver(), test::home() / "etc/zevra/libbare.so");
    writeDriverList("[PKCS#11.Driver]\nDriver=K B\n[K]\nInfo=k\nName=" + korean.string() +
                    "\nPrograms=x\nSignatureToken=/s\n[B]\nInfo=b\nName=libbare.so\nPrograms=x\n"
                    "SignatureToken=/s\n");
    CryptokiUtil util;
    ASSERT_EQ(util.readTokenCnfListFromCnfFile(), 2);
    for (int i = 0; i < 2; ++i) {
        const char* library = util.getTokenCnfInfo(i)->getDriverName();
        EXPECT_NO_THROW(util.loadTokenDriver(library, std::strlen(library), true)) << library;
    }
}

TEST(TokenDriver, TheBiometricFlagBelongsToTheDriverLoaded) {
    const test::SoftToken token;
    const std::string bio = test::SoftToken::driver();
    const std::string plain = test::SoftToken::plainDriver();
    // The flag comes from the BIO_ at the start of Info in the entry for the loaded path. The
    // plain driver has no entry, so it is not biometric. The test does not call
    // readTokenCnfListFromCnfFile itself.
    writeDriverList("[PKCS#11.Driver]\nDriver=Bio\n[Bio]\nInfo=BIO_finger\nName=" + bio +
                    "\nPrograms=" + bio + "\nSignatureToken=/none.sig\n");
    CryptokiUtil util;
    util.loadTokenDriver(bio.c_str(), bio.size(), false);
    EXPECT_EQ(util.isBioToken(), 1);
    util.loadTokenDriver(plain.c_str(), plain.size(), false);
    EXPECT_EQ(util.isBioToken(), 0);
    // A probe leaves the driver in use alone.
    util.loadTokenDriver(bio.c_str(), bio.size(), true);
    EXPECT_EQ(util.isBioToken(), 0);
    util.freeTokenDriver();
    EXPECT_EQ(util.IsInitialized(), 0);
    EXPECT_FAILURE(DeviceErrorException, 7731, "구동 프로그램이 지정되지 않았습니다.",
                   util.isBioToken());
}

// Connects util to the software token up to initialize; the tests open sessions and log in
// themselves. The token is declared first so that util is destroyed while the token still exists.
class SoftSession : public testing::Test {
protected:
    void SetUp() override {
        // The list is present but names no driver. A test that needs an entry rewrites the file
        // and calls load again.
        writeDriverList("[PKCS#11.Driver]\nDriver=\n");
        load(test::SoftToken::driver());
    }
    // The order matters: the old driver is freed first, the new one is loaded for use and not as a
    // probe, and only then is it initialised.
    void load(const std::string& driver) {
        util.freeTokenDriver();
        util.loadTokenDriver(driver.c_str(), driver.size(), false);
        util.initialize();
    }

    test::SoftToken token;
    CryptokiUtil util;
};

TEST_F(SoftSession, LogsInAndChangesThePin) {
    EXPECT_EQ(util.IsInitialized(), 1);
    CryptokiUtil::CryptokiInfo info;
    util.getCryptokiInfo(&info);
    // PKCS#11 gives this field as 32 characters padded with blanks and without a terminator, so a
    // size of 32 shows that the full field was copied and ended properly.
    EXPECT_EQ(std::string(info.manufacturerID).size(), 32U);
    util.openSession(0, false);
    ASSERT_EQ(util.IsSessionOpen(), 1);
    EXPECT_TRUE(util.isUsePIN());
    // A null PIN is refused because isUsePIN is true; the PIN pad test shows the opposite case.
    EXPECT_FAILURE(InvalidParameterException, 1009, "PIN을 입력해주세요.",
                   util.login(nullptr, true));
    EXPECT_FAILURE(DeviceErrorException, 7708,
                   "보안 장치 로그인에 실패하였습니다. CKR_PIN_INCORRECT(160)",
                   util.login("11111111", true));
    // The wrong PIN leaves the session open and not logged in, so the next login can follow
    // directly.
    EXPECT_EQ(util.isLoggedIn(), 0);
    util.login(kPin, true);
    EXPECT_EQ(util.isLoggedIn(), 1);

    CK_TOKEN_INFO tokenInfo{};
    util.getTokenInfo(CryptokiUtil::kAny, &tokenInfo);
    // One character below the token's own minimum, so 3 where the message gives 4 to 255. The old
    // and the new PIN are checked separately, each with its own message.
    const std::string shortPin(tokenInfo.ulMinPinLen - 1, '1');
    EXPECT_FAILURE(InvalidParameterException, 1009, "기존 PIN의 길이가 4 Byte ~ 255 Byte",
                   util.changePin(shortPin.c_str(), shortPin.size(), "abcdefgh", 8));
    EXPECT_FAILURE(InvalidParameterException, 1009, "신규 PIN의 길이가",
                   util.changePin(kPin, 8, shortPin.c_str(), shortPin.size()));
    util.changePin(kPin, 8, "abcdefgh", 8);
    util.closeSession();
    EXPECT_EQ(util.IsSessionOpen(), 0);
    EXPECT_EQ(util.isLoggedIn(), 0);
    // Closing a second time must do nothing and not throw.
    util.closeSession();

    // Logs in through another process and the plain driver, which shows that the new PIN is stored
    // on the token and not just remembered by util.
    EXPECT_THAT(test::shell("pkcs11-tool --module " + test::SoftToken::plainDriver() +
                            " --token-label practice --login --pin abcdefgh --list-objects 2>&1"),
                Not(HasSubstr("CKR_PIN_INCORRECT")));
}

TEST_F(SoftSession, APinPadTakesNoPin) {
    // The driver is told the PIN by the rule, as if it were typed on the device. The caller passes
    // null, and isUsePIN tells it beforehand not to ask the user.
    token.setRules(std::string("pinpad ") + kPin);
    util.openSession(0, false);
    EXPECT_FALSE(util.isUsePIN());
    util.login(nullptr, true);
    EXPECT_EQ(util.isLoggedIn(), 1);
    EXPECT_EQ(util.getObjectCount(CKO_PRIVATE_KEY, CKK_RSA), 0U);
}

TEST_F(SoftSession, ABiometricTokenAnswersInDataObjects) {
    token.setRules("biometric 0A0B0C");
    const std::string bio = test::SoftToken::driver();
    // The entry has to be in place before load, which replaces the driver that SetUp connected.
    writeDriverList("[PKCS#11.Driver]\nDriver=Bio\n[Bio]\nInfo=BIO_finger\nName=" + bio +
                    "\nPrograms=" + bio + "\nSignatureToken=/none.sig\n");
    load(bio);
    util.openSession(0, false);
    util.login(kPin, true);
    ByteArray answer;
    // The answer is fetched through data objects on the token, not as a direct result. They remain
    // after closing: the label list below shows Person and DevAuth=1F, the latter made from the
    // argument 0x1F.
    util.getIDN(0, &answer);
    EXPECT_EQ(answer, test::hexArray("0a0b0c"));
    util.getDevAuthValue(0x1F, test::hexArray("0102"), &answer);
    EXPECT_EQ(answer, test::hexArray("0a0b0c"));
    util.closeSession();
    EXPECT_THAT(token.labels(), testing::ElementsAre("DevAuth=1F", "Person"));
}

TEST_F(SoftSession, AFailedOpeningLeavesNothingConnected) {
    token.setRules("fail C_OpenSession 0 0x30");
    EXPECT_FAILURE(DeviceErrorException, 7706,
                   "보안 장치의 세션을 열 수 없습니다. CKR_DEVICE_ERROR(48)",
                   util.openSession(0, false));
    EXPECT_EQ(util.IsInitialized(), 0);
    EXPECT_EQ(util.IsSessionOpen(), 0);
    // The failed opening also ended the initialised state, so initialize has to come before the
    // next openSession.
    util.initialize();
    util.openSession(0, false);
    util.login(kPin, true);
    EXPECT_EQ(util.isLoggedIn(), 1);
}

// A slot count that no machine has makes no room for itself: the driver is asked with bounded
// room, and its answer that the room is too small is the failure.
TEST_F(SoftSession, ADriverThatClaimsCountlessSlotsFails) {
    // 0x4000000000000000 is 2 to the 62nd. At 8 octets per slot identifier the list would take 2
    // to the 65th octets, which wraps to 0 in 64 bits, so a size computed without a bound would
    // reserve nothing.
    token.setRules("slots 0x4000000000000000");
    EXPECT_EQ(util.getSlotInfo(0, 0, nullptr, nullptr), CKR_BUFFER_TOO_SMALL);
    EXPECT_FAILURE(DeviceErrorException, 7706,
                   "보안 장치의 세션을 열 수 없습니다. CKR_BUFFER_TOO_SMALL(336)",
                   util.openSession(0, false));
    EXPECT_FAILURE(DeviceErrorException, 7703, "초기화에 실패하였습니다.CKR_BUFFER_TOO_SMALL(336)",
                   util.initialize());
    // Once the driver answers sensibly again, the same util object can be initialised and used;
    // the failures left nothing that blocks it.
    token.setRules("");
    util.initialize();
    util.openSession(0, false);
    EXPECT_EQ(util.IsSessionOpen(), 1);
}

TEST_F(SoftSession, InitialisesATokenWithTheUsualLabel) {
    // SoftHSM2 shows a free slot after the initialised ones.
    const CK_ULONG slots = util.getSlotCount(0);
    // One slot holds the token that the fixture uses and the other is free, so index 1 below is
    // the slot to initialise.
    ASSERT_EQ(slots, 2U);
    CK_SLOT_ID free = 0;
    ASSERT_EQ(util.getSlotInfo(0, 1, &free, nullptr), CKR_OK);

    // InitPIN comes after the token has been initialised and a session opened, so this failure
    // hits halfway through InitToken.
    token.setRules("fail C_InitPIN 0 0x30");
    EXPECT_FAILURE(DeviceErrorException, 7712, "PIN을 초기화하는 데에 실패하였습니다.",
                   util.InitToken(free, kSoPin, kPin, ""));
    // The temporary session was closed, or the token could not be initialised again.
    util.InitToken(free, kSoPin, kPin, "");
    const std::string listing =
        test::shell("pkcs11-tool --module " + test::SoftToken::plainDriver() + " --list-slots");
    EXPECT_THAT(listing, HasSubstr("ZEVRA PKI Token"));
    // The shell helper returns only text, so the exit code is appended to it and looked for there.
    EXPECT_THAT(test::shell("pkcs11-tool --module " + test::SoftToken::plainDriver() +
                            " --token-label 'ZEVRA PKI Token' --login --pin " + kPin +
                            " --list-objects 2>&1; echo rc=$?"),
                HasSubstr("rc=0"));
    // The token as it reports its label, padded.
    std::string padded = "ZEVRA PKI Token";
    // "ZEVRA PKI Token" has 15 characters, so 17 blanks are added to fill the 32 of a token label.
    padded.resize(32, ' ');
    CK_SLOT_ID found = 0;
    EXPECT_EQ(util.getSlot(0, 1, padded.c_str(), 0, &found), CKR_OK);
    EXPECT_EQ(found, free);
    // The label has to match as a whole; its first nine characters are not enough to find the
    // token.
    EXPECT_EQ(util.getSlot(0, 1, "ZEVRA PKI", 0, &found), CKR_TOKEN_NOT_PRESENT);
}

TEST_F(SoftSession, FindsCountsAndDestroysObjects) {
    const auto write = [&](const std::string& label) {
        test::writeFile("value.bin", "value");
        token.tool("--write-object value.bin --type data --label " + test::quote(label));
    };
    write("single");
    write("twice");
    write("twice");
    // The object is written with a label only and no identifier. That the search for 0A 1B finds
    // it below shows that random values are located by the label R4VID= and the identifier in
    // hexadecimal.
    write("R4VID=0A1B");
    util.openSession(0, false);
    util.login(kPin, true);
    // Four objects: single, the two named twice, and the R4VID one.
    EXPECT_EQ(util.getObjectCount(CKO_DATA, 0), 4U);
    const CryptokiUtil::Handle single = util.getDataHandleByLabel("single");
    EXPECT_EQ(util.getObjectHandleByLabel(CryptokiUtil::OC_DATA, "single"), single);
    // A lookup by label must hit exactly one object. Two hits and none are both error 7702, told
    // apart by the message, so no arbitrary first match is returned.
    EXPECT_FAILURE(DeviceErrorException, 7702, "같은 조건의 개체가 둘 이상입니다.",
                   util.getDataHandleByLabel("twice"));
    EXPECT_FAILURE(DeviceErrorException, 7702, "(Object Count = 0)",
                   util.getDataHandleByLabel("none"));
    const CryptokiUtil::Handle random =
        util.getObjectHandleByID(CryptokiUtil::OC_RANDOM_VALUE, test::hexArray("0a1b"));
    EXPECT_NE(random, single);

    std::array<CryptokiUtil::Handle, 4> handles{};
    util.getObjectHandleList(CKO_DATA, 0, handles.size(), handles.data());
    EXPECT_THAT(handles, testing::Contains(single));
    EXPECT_THAT(handles, testing::Contains(random));
    EXPECT_FAILURE(InvalidParameterException, 1009, "개체 클래스가 잘못 지정되었습니다.",
                   util.getObjectCount(CKO_MECHANISM, 0));

    CK_OBJECT_CLASS objectClass = 0;
    bool onToken = false;
    ByteArray label;
    util.getObjectSimpleInfo(single, &objectClass, &onToken, nullptr, nullptr, nullptr, &label);
    EXPECT_EQ(objectClass, CKO_DATA);
    EXPECT_TRUE(onToken);
    EXPECT_EQ(label, ByteArray("single"));
    // Unlike most of the calls above, this one hands back the PKCS#11 code and does not throw: a
    // data object has no key attributes.
    EXPECT_EQ(util.getPublicKeyInfo(single, nullptr, nullptr, nullptr, nullptr),
              CKR_ATTRIBUTE_TYPE_INVALID);

    util.setLabel(single, "renamed");
    // Handle 0 stands for the current private key in destroyObject. The random value is made
    // current, so it is the one that disappears, and the current handle is reset to 0.
    util.setCurrentPriKeyHandle(random);
    util.destroyObject(0);
    EXPECT_EQ(util.getCurrentPriKeyHandle(), 0U);
    util.closeSession();
    EXPECT_EQ(token.labels(), (std::vector<std::string>{"renamed", "twice", "twice"}));
}

TEST_F(SoftSession, ListsMoreObjectsThanOneSearchCallReturns) {
    util.openSession(0, false);
    util.login(kPin, true);
    // Keys of the session, which the token keeps in memory alone.
    CK_OBJECT_CLASS secret = CKO_SECRET_KEY;
    CK_KEY_TYPE des3 = CKK_DES3;
    CK_BBOOL no = CK_FALSE;
    std::array<CK_ATTRIBUTE, 3> attributes{};
    CryptokiUtil::setAttributeTemplateObjectClassItem(&attributes[0], &secret);
    CryptokiUtil::setAttributeTemplateKeyTypeItem(&attributes[1], &des3);
    // With CKA_TOKEN false the keys live only as long as the session, which spares the token
    // thousands of stored files.
    CryptokiUtil::setAttributeTemplateBoolItem(&attributes[2], CKA_TOKEN, &no);
    // Large enough that one search call cannot return everything, so the loop that collects the
    // rest is tested as well.
    constexpr size_t kObjects = 2500;
    std::vector<CryptokiUtil::Handle> stored;
    for (size_t i = 0; i < kObjects; ++i) {
        const std::string label = "key " + std::to_string(i);
        stored.push_back(
            util.genSymmetricKey(label.c_str(), CKK_DES3, attributes.data(), attributes.size()));
    }
    EXPECT_EQ(util.getObjectCount(CKO_SECRET_KEY, CKK_DES3), kObjects);
    EXPECT_EQ(util.getKeyHandleListCount(CKO_SECRET_KEY, CKK_DES3), kObjects);
    std::vector<CryptokiUtil::Handle> listed(kObjects);
    util.getObjectHandleList(CKO_SECRET_KEY, CKK_DES3, listed.size(), listed.data());
    EXPECT_THAT(listed, testing::UnorderedElementsAreArray(stored));
    // Cleared so that the second listing cannot pass on handles left from the first. Neither
    // comparison depends on the order in which the token returns its objects.
    std::ranges::fill(listed, 0);
    util.getKeyHandleList(CKO_SECRET_KEY, CKK_DES3, listed.size(), listed.data());
    EXPECT_THAT(listed, testing::UnorderedElementsAreArray(stored));
}

// A token whose search never runs out does not hold the caller: counting ends, and what the
// count says exists can still be listed into the caller's room.
TEST_F(SoftSession, ASearchWithoutEndIsCountedWithinABound) {
    util.openSession(0, false);
    util.login(kPin, true);
    // Set after the login, so that only the searches below are affected.
    token.setRules("endless");
    const unsigned long count = util.getObjectCount(CKO_DATA, 0);
    EXPECT_GT(count, 0U);
    EXPECT_LE(count, 1000000U);
    // The count sizes the buffer, so the upper limit also bounds this allocation: a million
    // handles of 8 octets are 8 MB.
    std::vector<CryptokiUtil::Handle> listed(count);
    util.getObjectHandleList(CKO_DATA, 0, listed.size(), listed.data());
    token.setRules("");
    // A PKCS#11 session allows one active search at a time. That a new one starts and finds
    // nothing shows that the endless searches were properly ended.
    EXPECT_EQ(util.getObjectCount(CKO_DATA, 0), 0U);
}

TEST(CryptokiNames, ReturnCodesAndMechanisms) {
    // A code without a name gives CKR_UNKNOWN and not null, so the result can go straight into a
    // message. 0x89000005 lies in the vendor range, which begins at 0x80000000, and still has its
    // own name.
    EXPECT_STREQ(CryptokiUtil::getCryptokiRetCode(0xA0), "CKR_PIN_INCORRECT");
    EXPECT_STREQ(CryptokiUtil::getCryptokiRetCode(0x190), "CKR_UNKNOWN");
    EXPECT_STREQ(CryptokiUtil::getCryptokiRetCode(0x89000005), "CKR_BIO_FINGER_AUTH_FAILED");
    EXPECT_STREQ(CryptokiUtil::getCryptokiRetCode(0x80000000), "CKR_VENDOR_DEFINED");
    std::array<char, 26> name{};
    // 25 characters are refused although "ECDSA" needs only 6 with its terminator: the limit is
    // fixed and does not depend on the name asked for.
    EXPECT_FAILURE(InvalidParameterException, 1009, "버퍼의 크기가 부족합니다.",
                   CryptokiUtil::getMechanismName(0x1041, name.data(), 25));
    CryptokiUtil::getMechanismName(0x1041, name.data(), name.size());
    EXPECT_STREQ(name.data(), "ECDSA");
    CryptokiUtil::getMechanismName(0x3A8, name.data(), name.size());
    EXPECT_STREQ(name.data(), "PBE_SHA1_DES3_EDE_CBC");
    CryptokiUtil::getMechanismName(0x1050, name.data(), name.size());
    EXPECT_STREQ(name.data(), "PBE_SHA1_DES3_EDE_CBC");
}

TEST(CryptokiTemplates, RefuseAttributesOfAnotherKind) {
    CK_ATTRIBUTE item{};
    CK_BBOOL yes = CK_TRUE;
    CryptokiUtil::setAttributeTemplateBoolItem(&item, CKA_ALWAYS_SENSITIVE, &yes);
    // The setters also fill in the length: one octet for a CK_BBOOL, and the platform's size of
    // CK_ULONG for a number.
    EXPECT_EQ(item.ulValueLen, 1U);
    CK_ULONG bits = 2048;
    CryptokiUtil::setAttributeTemplateULongItem(&item, CKA_MODULUS_BITS, &bits);
    EXPECT_EQ(item.ulValueLen, sizeof(CK_ULONG));
    // CKA_LABEL is text, so the boolean setter must refuse it. The exception is thrown as a
    // pointer, hence the catch by pointer and the delete; without ADD_FAILURE a setter that simply
    // returned would pass.
    try {
        CryptokiUtil::setAttributeTemplateBoolItem(&item, CKA_LABEL, &yes);
        ADD_FAILURE() << "nothing was thrown";
    } catch (QMPKI::DeviceErrorException* failure) {
        EXPECT_EQ(failure->getErrorCode(), 7724);
        delete failure;
    }
}

}  // namespace
