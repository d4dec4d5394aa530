/*
 * Drives the controls as a page script would, by method name through ScriptHost, and checks their
 * return values and the texts they keep. A registry entry names the certificate server's library
 * and a settings file names the relay's, so each test writes the one it needs before the first
 * call that depends on it. The scripted server then answers with a status and result that script()
 * sends through InitCertIssue, while the recording relay appends its arguments to relay.txt for
 * the test to read back. The last test loads three control libraries directly and follows their
 * registration in the machine's registry.
 */
#include <gmock/gmock.h>

#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/shared_library.h"
#include "tests/controls/script_host.h"
#include "tests/support/files.h"
#include "tests/support/locations.h"

// The control creates its server and its relay once in a process; each test here has its own.
namespace {

using controls::Variant;
namespace class_id = platform::class_id;

// The entry is written for the current user. A failed write ends only this helper, because
// ASSERT_TRUE returns from the function it stands in, and the calling test goes on.
void serveFrom(const std::filesystem::path& library) {
    const auto key = std::string("Software\\Classes\\CLSID\\") + class_id::kCertificateServer +
                     "\\InprocServer32";
    ASSERT_TRUE(platform::Registry::forUser().setText(key, "", platform::pathText(library)));
}

// Replaces the whole settings file. The KICA host comes back in the relay's list of directories as
// "KICA:ldap.test:389", which shows that the settings override a single entry.
void relayThrough(const std::filesystem::path& library) {
    test::writeFile(platform::dataFolder() / "zevra.conf",
                    "[Relay]\nKICA=ldap.test\nLibrary=" + library.string());
}

class IssuanceControl : public testing::Test {
protected:
    // The status travels as the seventh argument and the result as the ninth, where the scripted
    // server reads its mask and its flag. The return value is that of the set-up itself: 0 with a
    // server, 1 without one, whatever is scripted.
    int32_t script(platform::HResult status, int32_t result) {
        return control.call("InitCertIssue", {"", "", 0, "", 0, "", status, "", result});
    }

    /// Reads, and thereby empties, all kept texts.
    std::string keptTexts() {
        // The order of the getters fixes the columns of the expected strings: the signing info is
        // seventh and the error text eighth, so "dn,,,,,,,text," means a DN and an error text with
        // six empty fields between them.
        std::string texts;
        for (const char* getter :
             {"GetCertDN", "GetCertDate", "GetCertMedia", "GetCertPath", "GetTokenPIN",
              "GetTokenDriver", "GetSelectedCertInfo", "GetErrMsg"}) {
            texts += control.call<std::string>(getter) + ",";
        }
        return texts;
    }

    test::ScriptHost control{class_id::kIssuanceControl};
};

TEST_F(IssuanceControl, KeepsWhatEachMethodAndResultCallFor) {
    const std::string nothing = ",,,,,,,,", text = ",,,,,,,text,", signing = ",,,,,,info,text,";
    const std::string issued = "dn,date,medium,path,pin,driver,,,";
    // The four entries of kept belong to the results 0, -1, -2 and 9001, in that order.
    // CertUpdate, for example, keeps all six certificate texts for 0, none for -1 and -2, and the
    // DN with the error text for 9001.
    const struct {
        const char* method;
        std::vector<Variant> arguments;
        std::array<std::string, 4> kept;
    } rows[] = {
        {"CertIssue", {}, {issued, nothing, text, text}},
        {"CertReIssue", {}, {issued, nothing, nothing, text}},
        {"CertUpdate", {"host", 80, "/pay"}, {issued, nothing, nothing, "dn,,,,,,,text,"}},
        {"CTWCertUpdate", {"dn"}, {"dn,date,,,,,,,", nothing, nothing, text}},
        {"CertHold", {}, {nothing, nothing, nothing, text}},
        {"CertPrint", {}, {text, nothing, nothing, text}},
        {"SelectedCertDN", {}, {"text,,,,,,,,", nothing, nothing, text}},
        {"MakeSign", {"data"}, {text, text, nothing, text}},
        {"MakeSignV2", {"128", "data"}, {signing, signing, nothing, signing}},
    };
    serveFrom(test::buildDir() / "tests/libscripted_server.so");
    script(platform::kOk, 0);
    // The PIN has to equal the one the scripted server issues, or the fifth field of the issued
    // texts would stay empty. Reading the texts afterwards clears what this call may have left, so
    // that the first row starts empty.
    control.call("SetTokenInfo", {"pin", "driver"});
    keptTexts();
    for (const auto& row : rows) {
        for (size_t column = 0; const int32_t result : {0, -1, -2, 9001}) {
            script(platform::kOk, result);
            EXPECT_EQ(control.call(row.method, row.arguments), result);
            EXPECT_EQ(keptTexts(), row.kept[column++]) << row.method << " " << result;
        }
        // The server fills its texts and a result of 0 even with a failing status. The control
        // must ignore both: it returns -2 and keeps nothing, unlike a scripted result of -2, after
        // which several methods keep the error text.
        script(platform::kUnspecifiedFailure, 0);
        EXPECT_EQ(control.call(row.method, row.arguments), -2) << row.method;
        EXPECT_EQ(keptTexts(), nothing) << row.method;
    }
}

TEST_F(IssuanceControl, HandsBackOnlyATokenPinThatThePageGave) {
    serveFrom(test::buildDir() / "tests/libscripted_server.so");
    // The server issues the PIN "pin" each time, and neither value given here equals it, so the
    // fifth field comes back empty while the driver is still handed over.
    for (const char* given : {"", "other"}) {
        script(platform::kOk, 0);
        control.call("SetTokenInfo", {given, "driver"});
        keptTexts();
        EXPECT_EQ(control.call("CertIssue"), 0);
        EXPECT_EQ(keptTexts(), "dn,date,medium,path,,driver,,,") << given;
    }
    // The server still holds the last scripted status and result, so no further script() call is
    // needed.
    control.call("SetTokenInfo", {"pin", "driver"});
    EXPECT_EQ(control.call("CertIssue"), 0);
    EXPECT_EQ(control.call<std::string>("GetTokenPIN"), "pin");
}

TEST_F(IssuanceControl, WithoutAServerNothingSucceedsAndSetUpTriesAgain) {
    serveFrom("/no/such/library.so");
    EXPECT_EQ(script(platform::kOk, 0), 1);
    EXPECT_EQ(control.call("CertHold"), -2);

    // The same control object is used again, so this also shows that a failed load is not
    // remembered.
    serveFrom(test::buildDir() / "tests/libscripted_server.so");
    EXPECT_EQ(script(platform::kOk, 0), 0);
    EXPECT_EQ(control.call("CertHold"), 0);
}

TEST_F(IssuanceControl, ScriptsReachMethodsByTheirIds) {
    // The lower-case spelling shows that names are matched without regard to case.
    EXPECT_EQ(control.idOf("initcertissue"), 1);
    EXPECT_EQ(control.idOf("GetErrMsg"), 26);
    EXPECT_EQ(control.idOf("SetRelayConfig2"), 44);
    EXPECT_THROW(control.idOf("Unknown"), platform::ComError);
    // MakeSign needs its one argument. MakeSignV2 takes a number first and accepts it as text such
    // as "128", but text that is no number fails the call itself instead of giving a result code.
    EXPECT_THROW(control.call("MakeSign"), platform::ComError);
    EXPECT_THROW(control.call("MakeSignV2", {"no number", ""}), platform::ComError);
}

TEST_F(IssuanceControl, RelayFailsWithoutItsLibraryAndTheShippedOneRefuses) {
    relayThrough("/no/such/library.so");
    EXPECT_EQ(control.call("CertRelaySend"), -2);

    // The answer changes from -2 to -3 within one control, so the settings are looked at again
    // after a library failed to load.
    std::filesystem::remove(platform::dataFolder() / "zevra.conf");
    EXPECT_EQ(control.call("CertRelaySend"), -3);
    EXPECT_EQ(control.call("CertRelayRecv"), -3);
}

TEST_F(IssuanceControl, SiteNameThatWasNeverSetClearsTheRelays) {
    relayThrough(test::buildDir() / "tests/librecording_relay.so");
    // This form gives no site name, and the relay must then receive a null pointer, recorded as
    // "<null>", and not an empty text.
    control.call("SetRelayConfig", {"url", "group"});
    EXPECT_EQ(control.call("CertRelayRecv"), 0);
    control.call("SetRelayConfig2", {"site", "url2", "group2"});
    EXPECT_EQ(control.call("CertRelayRecv"), 0);

    EXPECT_EQ(test::readText("relay.txt"),
              "receive;<null>;url;group;\nreceive;site;url2;group2;\n");
}

TEST(RelayControl, SendsItsDefaultsUntilTheyAreReplaced) {
    relayThrough(test::buildDir() / "tests/librecording_relay.so");
    const test::ScriptHost relay(class_id::kRelayControl);
    relay.call("CertRelaySend");
    // The nine numbers arrive as texts and take the place of the first nine recorded fields, the
    // list of directories included. The URL and the group fill the last two.
    relay.call("SetSendConfig", {1, 2, 3, 4, 5, 6, 7, 8, 9});
    relay.call("SetServerURL", {"url"});
    relay.call("SetGroup", {"group"});
    relay.call("CertRelaySend");

    EXPECT_EQ(test::readText("relay.txt"),
              "send;<null>;TEST;KISA:ldap.kisa.example:389|KICA:ldap.test:389|"
              "SignKorea:ldap.signkorea.example:389|Yessign:ldap.yessign.example:389|"
              "CrossCert:ldap.crosscert.example:389|Quillmark:ldap.quillmark.example:389|"
              "NCASign:ldap.ncasign.example:389|;<null>;;BASE;<null>;<null>;<null>;<null>;<null>;\n"
              "send;1;2;3;4;5;6;7;8;9;url;group;\n");
}

TEST(ControlLibrary, RegistersItsClassAndRemovesItAgain) {
    const std::tuple<std::string, std::string, std::string> libraries[] = {
        {"AxQMClientX", "AxQMClientX.AxQMClient", "{3855689D-C7DE-4E58-861C-A6624AD58442}"},
        {"Passferry", "Passferry.Passferry", "{A06210EF-DEBF-4E4F-A1EB-AD0E1E463184}"},
        {"TovInstaller", "TovInstaller.TovInstaller", "{1CEB15C5-CEE7-4424-94E2-60B2FFC68849}"}};
    // These libraries register for the whole machine, unlike the server entry above, so the test
    // needs write access there.
    const auto registry = platform::Registry::forMachine();
    const std::string classes = "Software\\Classes\\";

    for (const auto& [name, programId, classId] : libraries) {
        const auto file = platform::ownLibrary(name);
        // The library stays loaded for the whole round, because each call looks up its function in
        // it.
        const platform::SharedLibrary library(file);
        const auto call = [&](const char* function) { return library.find<int32_t()>(function)(); };

        ASSERT_EQ(call("DllRegisterServer"), platform::kOk);
        EXPECT_EQ(registry.text(classes + programId + "\\CLSID"), classId);
        EXPECT_EQ(platform::registeredServer(classId, "InprocServer32"), file);
        {
            // The block ends the control's life before the class is unregistered. While the object
            // lives, the library must answer that it cannot be unloaded.
            const test::ScriptHost alive(classId.c_str());
            EXPECT_EQ(call("DllCanUnloadNow"), platform::kFalse);
        }
        ASSERT_EQ(call("DllUnregisterServer"), platform::kOk);
        EXPECT_FALSE(registry.hasKey(classes + programId));
        EXPECT_FALSE(registry.hasKey(classes + "CLSID\\" + classId));
        // This key lies beside the class's own key under CLSID, so its survival shows that
        // unregistering does not delete the shared parent.
        EXPECT_TRUE(registry.hasKey(classes + "CLSID\\Component Categories"));
    }
}

}  // namespace
