#include <log4cplus/hierarchy.h>
#include <log4cplus/logger.h>

#include "cryptomodule/zevra_crypt.h"
#include "pkitoolkit/src/toolkit_main.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/secure_random.h"
#include "tests/pkitoolkit/expect_failure.h"

namespace {

constexpr int kErrorLevel = 40000;

TEST(StartUp, LoadingTheLibraryStartsTheModuleAndOnlyForceRestartsIt) {
    EXPECT_EQ(GetModuleOperateMode(), CRYPT_NON_APPROVED);
    SetModuleOperateMode_APPROVED();
    PKIToolKitMain::Initialize(false, kErrorLevel, "", 0, 0);
    EXPECT_EQ(GetModuleOperateMode(), CRYPT_APPROVED);

    ByteArray random("old");
    EXPECT_FAILURE(PKIException, 2007, "Approved Mode", SecureRandom::generateRandom(8, random));
    EXPECT_EQ(random.text(), "old");

    PKIToolKitMain::Initialize(true, kErrorLevel, "", 0, 0);
    SecureRandom::generateRandom(600, random);
    ASSERT_EQ(random.length(), 600U);
    EXPECT_EQ(random.text().find(std::string(8, '\0')), std::string::npos);
}

TEST(StartUp, LogIsSilentUntilACallerSwitchesItOn) {
    PKIToolKitMain::Initialize(false, kErrorLevel, "own.log", 512000, 1);
    ByteArray out;
    EXPECT_ANY_THROW(FileUtil::load("first", &out));
    EXPECT_EQ(test::readText("own.log"), "");

    log4cplus::Logger::getDefaultHierarchy().enableAll();
    EXPECT_ANY_THROW(FileUtil::load("second", &out));
    log4cplus::Logger::getDefaultHierarchy().disableAll();
    EXPECT_THAT(test::readText("own.log"),
                testing::EndsWith(", FileUtil] ::load FileNotFoundException code : 1001 : "
                                  "파일('second')이 존재하지 않습니다.\n"));
    EXPECT_EQ(log4cplus::Logger::getRoot().getAllAppenders().size(), 2U);
}

TEST(Exception, MessageIsCutTo1023Bytes) {
    const QMPKI::PKIException copy = QMPKI::CMPException(4501, "%s", std::string(2000, 'x'));
    EXPECT_EQ(copy.getErrorCode(), 4501);
    EXPECT_EQ(copy.what(), std::string(1023, 'x'));
}

}  // namespace
