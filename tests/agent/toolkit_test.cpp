// The module "QMToolkit" over a scripted component: what it calls, in which order, and what it
// answers when the component says something odd.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "agent/modules/toolkit/toolkit_module.h"
#include "common/json.h"
#include "platform/code_page.h"
#include "platform/registry.h"
#include "platform/shared_library.h"
#include "tests/agent/scripted_toolkit.h"
#include "tests/agent/toolkit_fixture.h"
#include "tests/support/locations.h"
#include "tests/support/temp_home.h"

namespace {

using Calls = std::vector<std::string>;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;

class ToolkitModule : public testing::Test {
protected:
    ToolkitModule() {
        test::registerScriptedToolkit();
        script().reset();
        module_ = std::make_unique<jxmodule::QMToolkitModule>();
    }

    static test::ToolkitScript& script() { return test::scriptedToolkit(); }

    /// The command's answer inside the response, run on this thread.
    Json::Value run(const std::string& cmd, const std::string& data = "{}") {
        script().calls.clear();
        const handler::Request request(R"({"module":"QMToolkit","sid":"A","rid":1,"cmd":")" + cmd +
                                           R"(","data":)" + data + "}",
                                       "", "");
        const handler::Response response = module_->execCmd(request);
        EXPECT_TRUE(response.isSuccess()) << response.toString();
        return response.getDataValue();
    }

    static const Calls& calls() { return script().calls; }

    std::unique_ptr<jxmodule::QMToolkitModule> module_;
};

std::string text(const Json::Value& value) {
    return Util::Json::ToString(value);
}

TEST_F(ToolkitModule, KnowsItsCommandsExactlyAndQueuesThoseThatMayAsk) {
    EXPECT_TRUE(module_->isExistCmd("getResult"));
    for (const char* command : test::kToolkitCommands) {
        EXPECT_TRUE(module_->isExistCmd(command)) << command;
    }
    EXPECT_FALSE(module_->isExistCmd("SignData"));
    EXPECT_TRUE(module_->isAsyncCmd("SignData"));
    EXPECT_EQ(std::ranges::count_if(test::kToolkitCommands,
                                    [&](const char* c) { return module_->isAsyncCmd(c); }),
              24);
    for (const char* atOnce : {"hashData", "genSignatureClear", "verifySignedData", "getResult"}) {
        EXPECT_FALSE(module_->isAsyncCmd(atOnce)) << atOnce;
    }
}

TEST_F(ToolkitModule, DescribingTheOwnCertificateAnswersAtOnce) {
    script().products = {{"GetCertificate", "own"}};
    EXPECT_EQ(run("getCertificateProperties")["data"]["cert"], "own");
    EXPECT_EQ(run("getCertificateProperties", R"({"cert":"given"})")["data"]["cert"], "given");
}

TEST_F(ToolkitModule, SigningConfiguresSelectsChecksTheIdentitySignsAndClears) {
    script().products = {{"VerifyVID", "TRUE"}, {"SignData", "signed"}, {"GetCertificate", "C"}};
    script().numbers = {{"GetSelectedCertInfo", 2}};
    const Json::Value answer =
        run("signData", R"({"data":"abc","options":{"subjectDN":"S","password":"P","ssn":"77",
                           "defaultMediaType":"smartcard","includeContent":true}})");
    EXPECT_EQ(answer["code"], 0);
    EXPECT_EQ(answer["data"]["signedData"], "signed");
    EXPECT_EQ(answer["data"]["certInfo"]["cert"], "C");
    EXPECT_EQ(answer["data"]["certInfo"]["storageType"], 2);
    EXPECT_EQ(answer["data"]["certInfo"].size(), 25U);

    ASSERT_GE(calls().size(), 8U);
    EXPECT_THAT(
        Calls(calls().begin(), calls().begin() + 7),
        ElementsAre("SetConfig(,,,,0,0,0,1,0,0)", "SelectCertificate(2,2,S|P)", "VerifyVID(77)",
                    "getOutData()", "SignData(abc)", "getOutData()", "GetCertificate(1,0)"));
    EXPECT_THAT(Calls(calls().end() - 2, calls().end()),
                ElementsAre("ClearMemory()", "ClearMemory2(0)"));
}

TEST_F(ToolkitModule, AFailedIdentityCheckSignsNothing) {
    struct Case {
        const char* command;
        int16_t status;
        const char* answer;
        int code;
    };
    const Case cases[] = {{"signData", 0, "false", 140},
                          {"signData", -1, "", -1},
                          {"loginData", -1, "", -1},
                          {"getCertificatesAndKeys", -3, "", -3},
                          {"makeSigData", 0, "", 140}};
    for (const Case& c : cases) {
        script().statuses = {{"VerifyVID", c.status}};
        script().products = {{"VerifyVID", c.answer}};
        const Json::Value answer = run(c.command, R"({"data":"x","options":{"ssn":"1"}})");
        EXPECT_EQ(answer["code"], c.code) << c.command;
        EXPECT_FALSE(answer.isMember("data")) << c.command;
        for (const char* signing : {"SignData(x)", "LoginData(,1,)", "GetEnvelopedPriKey(1,x)"}) {
            EXPECT_THAT(calls(), Not(Contains(signing))) << c.command;
        }
        EXPECT_EQ(calls().back(), "ClearMemory2(0)") << c.command;
    }
    script().statuses = {};
    script().products = {{"VerifyVID", "false"}};
    const Json::Value mismatch = run("signData", R"({"options":{"ssn":"1"}})");
    EXPECT_EQ(mismatch["code"], 140);
    EXPECT_EQ(mismatch["errorMessage"], "신원확인 정보가 일치하지 않습니다."_ko);
}

TEST_F(ToolkitModule, EveryFailedPreparationStops) {
    script().statuses = {{"SetConfig", -1}};
    EXPECT_EQ(run("verifySignedFile", R"({"signedDataFile":"s"})")["code"], -1);
    EXPECT_THAT(calls(), ElementsAre("SetConfig(,,,,0,0,0,0,0,0)", "GetErrorMessage()"));

    script().statuses = {{"SetSymmetricKeyAndIV", -2}};
    for (const char* command : {"encryptFile", "decryptData", "encryptData", "decryptFile"}) {
        EXPECT_EQ(run(command, R"({"data":"d","dataFile":"a","encryptedDataFile":"b",
                                   "key":{"key":"K","iv":"I"}})")["code"],
                  -2)
            << command;
        EXPECT_THAT(calls(), ElementsAre("SetEncryptionAlgoAndMode(2,2)",
                                         "SetSymmetricKeyAndIV(K,I)", "GetErrorMessage()"))
            << command;
    }
    script().statuses = {{"GenerateSymmetricKey", -4}};
    EXPECT_EQ(run("encryptFile", R"({"key":"text"})")["code"], -4);
    EXPECT_THAT(calls(), Not(Contains(testing::StartsWith("QMEncryptFile"))));
}

TEST_F(ToolkitModule, SymmetricCommandsSetTheCipherAndTheKeyAndSwapNoPath) {
    script().products = {{"GenerateSymmetricKey", "GK"}, {"QMDecryptFile", ""}};
    run("decryptFile", R"({"encryptedDataFile":"enc","dataFile":"plain","key":"text",
                           "options":{"encrpytionAlgorithm":"seed-ofb"}})");
    EXPECT_THAT(calls(), ElementsAre("SetEncryptionAlgoAndMode(3,4)", "GenerateSymmetricKey(text)",
                                     "getOutData()", "GetSymmetricIV()", "getOutData()",
                                     "QMDecryptFile(plain,enc,GK)", "getOutData()"));
    run("encryptData", R"({"data":"d","key":{"key":"K","iv":"I"}})");
    EXPECT_THAT(calls(), ElementsAre("SetEncryptionAlgoAndMode(2,2)", "SetSymmetricKeyAndIV(K,I)",
                                     "EncryptData(d,K)", "getOutData()"));
}

TEST_F(ToolkitModule, TheSecondIdentityCheckNeedsBothTheCertificateAndTheRandom) {
    script().products = {{"VerifyVID", "true"}, {"VerifyVID2", "True"}};
    run("verifyVID2", R"({"ssn":"1","cert":"C"})");
    EXPECT_THAT(calls(), Contains("VerifyVID(1)"));
    EXPECT_THAT(calls(), Contains("SelectCertificate(0,0,)"));
    const Json::Value answer = run("verifyVID2", R"({"ssn":"1","cert":"C","r":"R"})");
    EXPECT_EQ(calls().front(), "VerifyVID2(C,1,R)");
    EXPECT_THAT(calls(), Not(Contains(testing::StartsWith("SelectCertificate"))));
    EXPECT_EQ(answer["data"]["result"], true);
    EXPECT_EQ(answer["data"]["certInfo"]["cert"], "C");
}

TEST_F(ToolkitModule, RandomLengthsAreBounded) {
    const std::pair<const char*, const char*> cases[] = {{"{}", "1"},
                                                         {R"({"length":-5})", "1"},
                                                         {R"({"length":"9999"})", "9999"},
                                                         {R"({"length":10000})", "1000"}};
    for (const auto& [data, length] : cases) {
        run("generateRandomNumber", data);
        EXPECT_EQ(calls().front(), std::string("GenerateRandomNumber(") + length + ")") << data;
    }
}

TEST_F(ToolkitModule, KeyedSettingsGoInTheOrderOfTheirNamesAndTheNestedGroupOverrides) {
    run("envelopData", R"({"kmCert":"R","options":{"tsaHashAlg":"SHA1","loadKmCert":"True",
        "phoneUrl":"A","tsaPassword":"pw","infovine":{"phoneUrl":"B","loadKmCert":true}}})");
    EXPECT_THAT(calls(),
                ElementsAre("SetConfig(,,,,0,0,0,0,0,0)", "SetEachConfig(LOAD_CERT_KM,TRUE)",
                            "SetEachConfig(LOAD_CERT_KM,)", "SetEachConfig(PHONE_URL,A)",
                            "SetEachConfig(PHONE_URL,B)", "SetEachConfig(TSA_HASH_ALG,5)",
                            "SetEachConfig(TSA_PASSWORD,pw)", "SetEncryptionAlgoAndMode(2,2)",
                            "SetPeerCertificate(R)", "EnvelopData()", "getOutData()"));
}

TEST_F(ToolkitModule, SignersAreDescribedAndARevokedOneCarriesItsTime) {
    script().numbers = {{"GetSignerCount", 2}};
    script().statuses = {{"CertificateValidation", 141}, {"GetTimeStampServerDN", 5}};
    script().products = {{"CertificateValidation", "2024-05-06 07:08:09"}, {"GetSignerDN", "cn=a"}};
    const Json::Value answer =
        run("verifySignedData", R"({"data":"m","options":{"certValidation":"TRUE"}})");
    ASSERT_EQ(answer["data"]["signerInfo"].size(), 2U) << text(answer);
    const Json::Value& signer = answer["data"]["signerInfo"][1];
    EXPECT_EQ(signer["subjectDN"], "cn=a");
    EXPECT_EQ(signer["certValidation"]["code"], 141);
    EXPECT_EQ(signer["certValidation"]["errorMessage"], "유효하지 않은 인증서입니다;"_ko);
    EXPECT_EQ(signer["certValidation"]["certRevokedTime"], "2024-05-06 07:08:09");
    EXPECT_EQ(signer["timeStampTokenInfo"]["serverDN"], "");
    EXPECT_THAT(calls(), Contains("VerifySignedData(m,)"));
    EXPECT_EQ(calls().back(), "ClearMemory2(0)");

    script().numbers = {};
    EXPECT_EQ(run("verifySignedData", R"({"data":"m"})")["data"]["signerInfo"], Json::arrayValue);
}

TEST_F(ToolkitModule, ListsAnswerOneOrAllAndDropWhatWasMadeBeforeAFailure) {
    script().products = {{"SignData", "s"}};
    EXPECT_TRUE(run("signData", R"({"data":"one"})")["data"].isObject());
    EXPECT_EQ(run("signData", R"({"data":["a","b"]})")["data"].size(), 2U);
    EXPECT_EQ(run("multiSignData", R"({"data":"one"})")["data"].size(), 1U);
    EXPECT_THAT(calls(), Contains("SignData(one)"));
    run("signData", R"({"data":12})");
    EXPECT_THAT(calls(), Contains("SignData(12)"));

    script().statuses = {{"SignData", 7}};
    const Json::Value failed = run("multiSignData", R"({"data":["a","b"]})");
    EXPECT_EQ(failed["code"], 7);
    EXPECT_FALSE(failed.isMember("data"));
    EXPECT_THAT(calls(), Not(Contains("SignData(b)")));
}

TEST_F(ToolkitModule, NoSecretReachesTheLogAtLevelThree) {
    ASSERT_TRUE(platform::Registry::forUser().setText(R"(Software\ZEVRA\TALVE)", "logLevel", "3"));
    script().products = {{"DecryptData", "opened-text"}, {"GenerateSymmetricKey", "made-key"}};
    run("encryptData", R"({"data":"plain-text","key":{"key":"given-key","iv":"iv"}})");
    run("decryptData", R"({"data":"x","key":"key-text"})");
    run("signData", R"({"options":{"subjectDN":"S","password":"the-password","ssn":"ssn-1"}})");
    run("envelopData", R"({"data":"sealed-text","options":{"tsaPassword":"tsa-secret"}})");
    std::ifstream file(test::home() / "home/.local/share/zevra/ZEVRA/TALVE/jxqx_log.txt");
    std::stringstream log;
    log << file.rdbuf();
    ASSERT_NE(log.str().find("EncryptData"), std::string::npos);
    for (const char* secret : {"plain-text", "given-key", "opened-text", "made-key", "key-text",
                               "the-password", "ssn-1", "sealed-text", "tsa-secret"}) {
        EXPECT_EQ(log.str().find(secret), std::string::npos) << secret;
    }
    EXPECT_NE(log.str().find("**********"), std::string::npos);
}

}  // namespace
