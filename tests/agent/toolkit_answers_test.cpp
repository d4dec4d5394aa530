// Every command of the module "QMToolkit" over a scripted component, with full, empty and oddly
// typed parameters and with a failure of each component call that a full request makes: the whole
// response and the component's calls, against toolkit_answers.txt. Those answers are what pages
// rely on; a change to one is a change that pages see. ZEVRA_RECORD_ANSWERS=1 writes the file
// anew, to be read over before it is kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "agent/modules/toolkit/toolkit_module.h"
#include "platform/code_page.h"
#include "platform/registry.h"
#include "platform/shared_library.h"
#include "tests/agent/scripted_toolkit.h"
#include "tests/agent/toolkit_fixture.h"
#include "tests/support/locations.h"
#include "tests/support/temp_home.h"

namespace {

using Calls = std::vector<std::string>;

const std::filesystem::path kAnswers = test::sourceDir() / "tests/agent/toolkit_answers.txt";

/// Every parameter and option that some command reads, each with a value of its own kind.
constexpr const char* kFull = R"({
    "data": "abc", "dataType": 1, "algorithm": "sha256", "length": 16, "cert": "CERT",
    "r": "RND", "signature": "SIG", "ssn": "900101", "sessionId": "sess", "userInfo": "ui",
    "dataFile": "in.txt", "signedDataFile": "out.p7", "signedData": "SD",
    "addedSignedDataFile": "add.p7", "content": "Y29udGVudA==", "fileName": "f.txt",
    "lastModificationTime": "20240101", "contentFilePath": "c.txt", "sigFilePath": "s.sig",
    "newSigFilePath": "n.sig", "sigData": "SG", "contentFolderPath": "folder",
    "contentFile": "cf", "key": {"key": "K", "iv": "I"}, "encryptedDataFile": "enc",
    "envelopedData": "ENV", "envelopedDataFile": "env.p7", "kmCert": "KM",
    "url": "ldap://dir/cn=x", "kmCertInfo": {"cert": "PEER"},
    "options": {"siteName": "site", "ldapInfo": "ldap", "ctlInfo": "ctl", "initPolicies": "pol",
        "includeCertPath": true, "includeSigningTime": 1, "includeCRL": "TRUE",
        "includeContent": true, "crlCheckOption": true, "arlCheckOption": false,
        "bannerUrl": "banner", "loadKmCert": true, "phoneParam": "pp", "phoneUrl": "pu",
        "phoneVersion": "pv", "selectCertFirstButton": "fb", "tsaHashAlg": "SHA1",
        "tsaId": "tid", "tsaPassword": "tpw", "tsaUrl": "turl", "infovine": {"phoneUrl": "B"},
        "defaultMediaType": "smartcard", "password": "PW", "subjectDN": "cn=S", "ssn": "77",
        "encrpytionAlgorithm": "seed-ofb", "certValidation": true, "requireBase64Encode": true,
        "requireBase64Decode": true, "loginDataKmCert": "LKM"}})";

/// Lists where a command takes them, and other values where it takes texts.
constexpr const char* kLists = R"({
    "data": [{"dataFile": "a", "signedDataFile": "b", "dataType": 2, "data": "x"}, "plain",
             {"data": "", "dataFile": "f2"}],
    "dataType": "2", "length": 10000, "cert": 7, "r": "", "key": "keytext",
    "kmCertInfo": {"url": "ldap://peer"},
    "options": {"defaultMediaType": 3, "loadKmCert": 0, "password": "PW",
        "infovine": {"loadKmCert": true, "tsaHashAlg": "1"}, "certValidation": "TRUE",
        "requireBase64Decode": 1, "encrpytionAlgorithm": "des-ecb"}})";

/// The commands that take several items.
const std::set<std::string> kListCommands = {"signData",
                                             "signDataWithTimeStampToken",
                                             "makeBiddingData",
                                             "multiSignData",
                                             "multiSignFile",
                                             "multiGenerateSignature",
                                             "multiSignDataWithTimeStampToken"};

/// Calls whose status is not a result of the component's work.
const std::set<std::string> kNoStatus = {"getOutData", "getOutDataNum", "GetErrorMessage"};

std::string methodOf(const std::string& call) {
    return call.substr(0, call.find('('));
}

class ToolkitAnswers : public testing::Test {
protected:
    ToolkitAnswers() { test::registerScriptedToolkit(); }

    static test::ToolkitScript& script() { return test::scriptedToolkit(); }

    /// A component whose calls all succeed, each with a product that names it.
    static void succeed() {
        auto& s = script();
        s.reset();
        for (const char* method : {"Base64EncodeData",
                                   "Base64DecodeData",
                                   "HashData",
                                   "HashFile",
                                   "EncryptData",
                                   "QMEncryptFile",
                                   "DecryptData",
                                   "QMDecryptFile",
                                   "SignData",
                                   "SignFile",
                                   "VerifySignedData",
                                   "VerifySignedFile",
                                   "GetSignerDN",
                                   "GetSignerCert",
                                   "GetSigningTime",
                                   "EnvelopData",
                                   "EnvelopFile",
                                   "DecryptEnvelopedData",
                                   "DecryptEnvelopedFile",
                                   "LoginData",
                                   "GenerateRandomNumber",
                                   "GenerateSymmetricKey",
                                   "CertificateValidation",
                                   "GetCertificatePropertyFromID",
                                   "GetCertificate",
                                   "GetDataFromLDAP",
                                   "AddSignInSignedFile",
                                   "GenSignature",
                                   "GetSymmetricIV",
                                   "GetSymmetricKey",
                                   "GetRandomInKey",
                                   "AddSignInSignedData",
                                   "GetSelectedCertInfo",
                                   "MakeSigFile",
                                   "AddSignInSigFile",
                                   "VerifySigFile",
                                   "MakeSigData",
                                   "AddSignInSigData",
                                   "VerifySigData",
                                   "GetSigInfo",
                                   "SignDataWithTimeStampToken",
                                   "GetTimeStampServerDN",
                                   "GetTimeStampTokenGenTime",
                                   "GetTimeStampTokenSerialNumber",
                                   "GetEnvelopedPriKey"}) {
            s.products[method] = std::string("out-") + method;
        }
        s.products["GetCertificatePropertyFromID"] = "p";
        s.products["VerifyVID"] = "TRUE";
        s.products["VerifyVID2"] = "True";
        s.numbers = {{"GetSignerCount", 2},
                     {"GetSelectedCertInfo", 1},
                     {"GetEncryptionAlgorithm", 3},
                     {"GetEncryptionMode", 4},
                     {"GetCertificatePropertyFromID", 12345}};
    }

    /// The response's text in UTF-8 and the calls that the command made, from `from` on.
    static std::string outcome(jxmodule::QMToolkitModule& module, const std::string& cmd,
                               const std::string& data, std::size_t from = 0) {
        script().calls.clear();
        const handler::Request request(R"({"module":"QMToolkit","sid":"A","rid":1,"cmd":")" + cmd +
                                           R"(","data":)" + data + "}",
                                       "", "");
        std::string out = platform::toUtf8(module.execCmd(request).toString()) + "\n";
        const Calls& calls = script().calls;
        for (std::size_t i = from; i < calls.size(); ++i) {
            if (const std::string certificate = describedAt(calls, i); !certificate.empty()) {
                out += "  (the 21 property calls of " + platform::toUtf8(certificate) + ")\n";
                i += kDescriptionCalls - 1;
            } else {
                out += "  " + platform::toUtf8(calls[i]) + "\n";
            }
        }
        return out;
    }

    static constexpr std::size_t kDescriptionCalls = 42;

    /// The certificate whose 20 properties and decimal serial number are read from `at` on, in
    /// order, each with its product; empty where the calls are others.
    static std::string describedAt(const Calls& calls, std::size_t at) {
        constexpr std::string_view kProperty = "GetCertificatePropertyFromID(";
        if (calls.size() - at < kDescriptionCalls || !calls[at].starts_with(kProperty)) {
            return "";
        }
        const std::string certificate =
            calls[at].substr(kProperty.size(), calls[at].rfind(',') - kProperty.size());
        for (int property = 1; property <= 21; ++property) {
            const std::size_t i = at + 2 * (property - 1);
            const std::string id = std::to_string(property == 21 ? 2 : property);
            if (calls[i] != std::string(kProperty) + certificate + "," + id + ")" ||
                calls[i + 1] != (property == 21 ? "getOutDataNum()" : "getOutData()")) {
                return "";
            }
        }
        return certificate;
    }

    static std::string run(const std::string& cmd, const std::string& data, std::size_t from = 0) {
        jxmodule::QMToolkitModule module;
        return outcome(module, cmd, data, from);
    }

    /// The outcomes of one request: all succeeding, then each call that has a status failing in
    /// turn, answered from that call on.
    static void failEachCall(const std::string& cmd, const char* name, const std::string& data,
                             std::map<std::string, std::string>& out) {
        succeed();
        out[cmd + " " + name] = run(cmd, data);
        const Calls calls = script().calls;
        std::set<std::string> failed;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const std::string method = methodOf(calls[i]);
            if (kNoStatus.contains(method) || !failed.insert(method).second) {
                continue;
            }
            succeed();
            script().statuses[method] = method == "CertificateValidation" ? 141 : -7;
            out[cmd + " " + name + ", " + method + " fails"] = run(cmd, data, i);
        }
    }

    static std::map<std::string, std::string> outcomes() {
        std::map<std::string, std::string> out;
        for (const char* cmd : test::kToolkitCommands) {
            failEachCall(cmd, "full", kFull, out);
            succeed();
            if (kListCommands.contains(cmd)) {
                failEachCall(cmd, "lists", kLists, out);
            } else {
                out[std::string(cmd) + " lists"] = run(cmd, kLists);
            }
            succeed();
            out[std::string(cmd) + " empty"] = run(cmd, "{}");
            succeed();
            script().products["VerifyVID"] = "false";
            script().products["VerifyVID2"] = "no";
            out[std::string(cmd) + " identity mismatch"] = run(cmd, kFull);
        }
        // The staged signature over several requests of one instance.
        const std::pair<const char*, const char*> sequences[][3] = {
            {{"genSignatureStart", kFull}, {"genSignatureRun", kFull}, {"genSignatureRun", kLists}},
            {{"genSignatureStart", kFull}, {"genSignatureClear", "{}"}, {"genSignatureRun", kFull}},
            {{"genSignatureClear", "{}"},
             {"genSignatureRunAndClear", kFull},
             {"genSignatureRun", "{}"}},
        };
        int number = 0;
        for (const auto& sequence : sequences) {
            succeed();
            jxmodule::QMToolkitModule module;
            std::string all;
            for (const auto& [cmd, data] : sequence) {
                all += std::string(cmd) + ": " + outcome(module, cmd, data);
            }
            out["sequence " + std::to_string(++number)] = all;
        }
        return out;
    }
};

std::string written(const std::map<std::string, std::string>& outcomes) {
    std::string text;
    for (const auto& [name, outcome] : outcomes) {
        text += "## " + name + "\n" + outcome;
    }
    return text;
}

std::map<std::string, std::string> read(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::map<std::string, std::string> out;
    std::string line;
    std::string* current = nullptr;
    while (std::getline(file, line)) {
        if (line.starts_with("## ")) {
            current = &out[line.substr(3)];
        } else if (current) {
            *current += line + "\n";
        }
    }
    return out;
}

TEST_F(ToolkitAnswers, EveryCommandAnswersAndCallsAsPagesRelyOn) {
    const std::map<std::string, std::string> now = outcomes();
    if (std::getenv("ZEVRA_RECORD_ANSWERS")) {
        std::ofstream(kAnswers) << written(now);
        GTEST_SKIP() << "recorded " << kAnswers;
    }
    const std::map<std::string, std::string> kept = read(kAnswers);
    ASSERT_FALSE(kept.empty()) << kAnswers;
    for (const auto& [name, outcome] : kept) {
        const auto found = now.find(name);
        ASSERT_NE(found, now.end()) << name;
        EXPECT_EQ(found->second, outcome) << name;
    }
    EXPECT_EQ(now.size(), kept.size());
}

}  // namespace
