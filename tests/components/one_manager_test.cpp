// The certificate manager's code lies once in a process, in libKeysteadCore.so: what one component
// puts in force there, another sees at once, and no library or program carries a copy of it. The
// same holds for the cryptographic module, in libZEVRA_CRYPT_DLL.so, which signs behind its
// self-test gate.
#include <gmock/gmock.h>

#include "components/toolkit/qm_toolkit.h"
#include "components/xmltoolkit/qm_xml_toolkit.h"
#include "keystead/support/dialogs.h"
#include "tests/components/xmltoolkit/subscriber.h"
#include "tests/support/command.h"
#include "tests/support/locations.h"

namespace {

using components::IQMToolkit;
using components::IQMXMLToolkit;

class CountingDialogs : public keystead::Dialogs {
public:
    std::unique_ptr<keystead::CertSelectWindow> openCertSelect(
        const keystead::CertSelectRequest& request) override {
        ++certificateChoices;
        return Dialogs::openCertSelect(request);
    }

    int certificateChoices = 0;
};

// The host's dialogs, put in force through the manager's library, are those that both toolkits ask
// for the certificate: the dialogs, like the rest of the manager's state, are one.
TEST(OneManager, BothToolkitsAskTheDialogsThatTheHostPutInForce) {
    const auto subscriber = test::plantInvoicer();
    CountingDialogs dialogs;
    const keystead::DialogsScope inForce(dialogs);

    const auto toolkit = platform::createComponent<IQMToolkit>(platform::class_id::kToolkit);
    ASSERT_TRUE(toolkit);
    int16_t status = -1;
    ASSERT_EQ(toolkit->SelectCertificate(0, components::kSelectBySubject, "", &status),
              platform::kOk);
    EXPECT_NE(status, 0);
    EXPECT_EQ(dialogs.certificateChoices, 1);

    const auto invoices = platform::createComponent<IQMXMLToolkit>(platform::class_id::kXmlToolkit);
    ASSERT_TRUE(invoices);
    int32_t result = -1;
    ASSERT_EQ(invoices->loadKeyAndCert(0, "", "", "", &result), platform::kOk);
    EXPECT_NE(result, 0);
    EXPECT_EQ(dialogs.certificateChoices, 2);
}

// An instrumented build keeps local copies of the manager's inline functions in each library that
// calls them, so the check is for the optimised build, which inlines them.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

/// The first names, vtables, typeinfo, guards and statics of the manager's namespace that `file`
/// defines.
std::string managerDefinitions(const std::string& file, const char* table) {
    return test::tryShell("nm " + std::string(table) + " --defined-only " + test::quote(file) +
                          " | awk '{print $NF}' | grep -E " +
                          test::quote("^_Z(T[VIST]|GV|Th[n0-9_]*|Tv[n0-9_]*)?Z?N?K?8keystead") +
                          " | c++filt | head -20")
        .output;
}

// libKeysteadCore.so holds the manager's code. libKeystead.so, its flat front, holds the manager's
// object, and is not checked.
TEST(OneManager, NoComponentControlOrProgramCarriesTheManagersCode) {
    const auto lib = test::buildDir() / "lib";
    const auto bin = test::buildDir() / "bin";
    EXPECT_NE(test::shell("nm -C -D --defined-only " + test::quote(lib / "libKeysteadCore.so") +
                          " | grep -c 'keystead::CCertIssueManagement::'"),
              "0\n");
    for (const auto& file :
         {lib / "libQMToolkit.so", lib / "libQMXMLToolkit.so", lib / "libQMCertServer.so",
          lib / "libNpkiCard.so", lib / "libQMToolkitLib_DLL.so", lib / "libAxQMClientX.so",
          lib / "libPassferry.so", lib / "libTovInstaller.so", lib / "libZevraGui.so",
          lib / "libZEVRA_PKI_DLL.so", lib / "libZEVRA_CRYPT_DLL.so", bin / "jxQM", bin / "jxQMSvc",
          bin / "jxQMSetup", bin / "jxQMCertUtil", bin / "jxQMUtil"}) {
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        EXPECT_EQ(managerDefinitions(file, ""), "") << file;
        EXPECT_EQ(managerDefinitions(file, "-D"), "") << file;
    }
}
#endif

// Every library calls the module that was tested at its load through its exports; none holds a
// copy of its code beside it.
TEST(OneModule, NoLibraryButTheModuleCarriesItsCode) {
    const auto lib = test::buildDir() / "lib";
    const auto definitions = [](const std::filesystem::path& file) {
        return test::shell("nm -C --defined-only " + test::quote(file) +
                           " | grep -c ' cryptomodule::' || true");
    };
    EXPECT_NE(definitions(lib / "libZEVRA_CRYPT_DLL.so"), "0\n");
    int libraries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(lib)) {
        const auto& file = entry.path();
        if (file.extension() != ".so" || file.filename() == "libZEVRA_CRYPT_DLL.so") {
            continue;
        }
        ++libraries;
        EXPECT_EQ(definitions(file), "0\n") << file;
    }
    EXPECT_GT(libraries, 10);
}

}  // namespace
