// The tax-invoice command object over a component that answers as scripted, for the results that
// the XML toolkit itself never gives.
#include "agent/modules/taxinvoice/invoice_object.h"

#include <gmock/gmock.h>

#include <memory>
#include <regex>
#include <utility>

#include "common/json.h"
#include "platform/registry.h"
#include "tests/support/files.h"
#include "tests/support/locations.h"
#include "tests/support/temp_home.h"

namespace Json {
inline void PrintTo(const Value& value, std::ostream* out) {
    *out << Util::Json::Write(value);
}
}  // namespace Json

namespace {

using jxobject::QMXMLToolkitObject;
using Calls = std::vector<std::string>;

Json::Value parsed(const char* json) {
    Json::Value value;
    Util::Json::ParseUtf8(json, value);
    return value;
}

Calls operator+(Calls calls, const Calls& more) {
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

const Calls kProperties(20, "getCertificateProperty");
const Calls kReporting = {"GeterrorMessage", "close"};

class InvoiceObject : public testing::Test {
protected:
    void SetUp() override {
        const std::string server = std::string("Software\\Classes\\CLSID\\") +
                                   platform::class_id::kXmlToolkit + "\\InprocServer32";
        const auto library = test::buildDir() / "tests/libScriptedXmlToolkit.so";
        ASSERT_TRUE(platform::Registry::forUser().setText(server, "", library.string()));
        ASSERT_TRUE(
            platform::Registry::forUser().setText(R"(Software\ZEVRA\TALVE)", "logLevel", "2"));
    }

    static std::unique_ptr<QMXMLToolkitObject> objectWith(const std::string& script) {
        const test::ScopedVariable variable("XML_TOOLKIT_SCRIPT", script);
        auto object = std::make_unique<QMXMLToolkitObject>();
        EXPECT_TRUE(object->isCreated(true));
        return object;
    }

    /// The component's methods that the log shows entered since the last look.
    Calls calls() {
        const std::string log =
            test::readText(test::home() / "home/.local/share/zevra/ZEVRA/TALVE/jxqx_log.txt");
        const std::regex entry(R"(\[I\]\[[^\]]*\]\[\d+\]\[\d+\]\[(\w+)\] \r?$)",
                               std::regex::multiline);
        Calls names;
        for (std::sregex_iterator it(log.begin(), log.end(), entry), end; it != end; ++it) {
            names.push_back((*it)[1]);
        }
        return Calls(
            names.begin() + static_cast<std::ptrdiff_t>(std::exchange(seen_, names.size())),
            names.end());
    }

    static Json::Value failure(int code, const std::string& method) {
        Json::Value value;
        value["code"] = code;
        value["errorMessage"] = "failed: " + method;
        return value;
    }

private:
    size_t seen_ = 0;
};

TEST_F(InvoiceObject, TheFirstSetterThatFailsEndsTheMappingAndIsTheAnswer) {
    const struct {
        const char* script;
        const char* document;
        Json::Value answer;
        Calls setters;
    } rows[] = {
        {"invoicerParty=-1",
         R"({"invoicerParty": {}, "invoicerPartyDefinedContact": {}, "tradeLineItem": [{}]})",
         failure(-1, "invoicerParty"),
         {"invoicerParty"}},
        {"tradeLineItem=0 tradeLineItem=12",
         R"({"tradeLineItem": [{}, {}, {}]})",
         failure(12, "tradeLineItem"),
         {"tradeLineItem", "tradeLineItem"}},
        {"addDescriptionText=-3",
         R"({"addDescriptionText": [{}, {}], "brokerParty": {}})",
         failure(-3, "addDescriptionText"),
         {"addDescriptionText"}},
        {"exchangedDocument=65537",
         R"({"exchangedDocument": {}, "originalIssueID": {}})",
         failure(1, "exchangedDocument"),
         {"exchangedDocument"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.script);
        Json::Value item;
        item["data"] = parsed(row.document);
        const handler::Response response = objectWith(row.script)->generateTaxInvoiceXML(item, {});
        EXPECT_TRUE(response.isSuccess());
        EXPECT_EQ(response.getDataValue(), row.answer);
        const Calls expected = Calls{"init", "initXML"} + row.setters + kReporting;
        EXPECT_EQ(calls(), expected);
    }
}

TEST_F(InvoiceObject, TheDocumentOfAListThatFailsIsTheAnswerForTheList) {
    const Json::Value items = parsed(R"([{"data": {}}, {"data": {}}, {"data": {}}])");
    const handler::Response response = objectWith("sign=0 sign=7")->sign(0, items, {});
    EXPECT_EQ(response.getDataValue(), failure(7, "sign"));

    const Calls signing = {"initXML", "getTaxInvoice", "setTaxInvoice", "sign"};
    const Calls expected = Calls{"init", "setPolicySet", "loadKeyAndCert"} + signing +
                           Calls{"getSignedTaxInvoice", "getRValue"} + kProperties + signing +
                           kReporting;
    EXPECT_EQ(calls(), expected);
}

TEST_F(InvoiceObject, ACallThatFailsAsACallStillClosesTheComponent) {
    const auto object = objectWith("sign=fail");
    EXPECT_THROW(object->sign(1, parsed(R"({"data": "<TaxInvoice/>"})"), {}), platform::ComError);
    EXPECT_EQ(calls(), (Calls{"init", "setPolicySet", "loadKeyAndCert", "initXML", "setTaxInvoice",
                              "sign", "close"}));
}

}  // namespace
