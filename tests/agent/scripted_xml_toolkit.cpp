// An XML toolkit that answers as the variable XML_TOOLKIT_SCRIPT says, read when it is created:
// entries such as "tradeLineItem=0 tradeLineItem=12 sign=fail", each taken by the next call of its
// method. A call without an entry answers 0, and "fail" makes the call itself fail.
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "components/xmltoolkit/qm_xml_toolkit.h"
#include "platform/component_server.h"

namespace {

using components::IQMXMLToolkit;
using platform::kOk;

class ScriptedXmlToolkit final : public platform::Component<IQMXMLToolkit> {
public:
    ScriptedXmlToolkit() {
        const char* script = std::getenv("XML_TOOLKIT_SCRIPT");
        std::istringstream entries(script != nullptr ? script : "");
        for (std::string entry; entries >> entry;) {
            const size_t equals = entry.find('=');
            script_.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
        }
    }

    HResult exchangedDocument(Text, Text, Text, int32_t* status) override {
        return answer(__func__, status);
    }
    HResult init(int32_t* status) override { return answer(__func__, status); }
    HResult taxInvoiceDocument(Text, Text, Text, Text, Text, Text, int32_t* status) override {
        return answer(__func__, status);
    }
    HResult invoicerParty(Text, Text, Text, Text, Text, Text, int32_t* status) override {
        return answer(__func__, status);
    }
    HResult invoicerPartySpecifiedAddress(Text, int32_t* status) override {
        return answer(__func__, status);
    }
    HResult invoicerPartyDefinedContact(Text, Text, Text, Text, int32_t* status) override {
        return answer(__func__, status);
    }
    HResult invoiceeParty(Text, Text, Text, Text, Text, Text, Text, int32_t* status) override {
        return answer(__func__, status);
    }
    HResult invoiceePartySpecifiedAddress(Text, int32_t* status) override {
        return answer(__func__, status);
    }
    HResult invoiceePartyPrimaryDefinedContact(Text, Text, Text, Text, int32_t* status) override {
        return answer(__func__, status);
    }
    HResult invoiceePartySecondaryDefinedContact(Text, Text, Text, Text, int32_t* status) override {
        return answer(__func__, status);
    }
    HResult brokerParty(Text, Text, Text, Text, Text, Text, int32_t* status) override {
        return answer(__func__, status);
    }
    HResult brokerPartySpecifiedAddress(Text, int32_t* status) override {
        return answer(__func__, status);
    }
    HResult brokerPartyDefinedContact(Text, Text, Text, Text, int32_t* status) override {
        return answer(__func__, status);
    }
    HResult specifiedPaymentMeans(Text, Text, int32_t* status) override {
        return answer(__func__, status);
    }
    HResult specifiedMonetarySummation(Text, Text, Text, int32_t* status) override {
        return answer(__func__, status);
    }
    HResult tradeLineItem(int32_t, Text, Text, Text, Text, Text, Text, Text, Text,
                          int32_t* status) override {
        return answer(__func__, status);
    }
    HResult saveToTaxInvoiceFile(Text, int32_t* status) override {
        return answer(__func__, status);
    }
    HResult getSavedTaxInvoiceFile(std::string* path) override {
        *path = "saved";
        return kOk;
    }
    HResult sign(int32_t, Text, int32_t* status) override { return answer(__func__, status); }
    HResult GeterrorMessage(std::string* text) override {
        *text = "failed: " + failed_;
        return kOk;
    }
    HResult addDescriptionText(Text, int32_t* status) override { return answer(__func__, status); }
    HResult getSignedTaxInvoice(std::string* text) override {
        *text = "<TaxInvoice>signed</TaxInvoice>";
        return kOk;
    }
    HResult setTaxInvoice(Text) override { return kOk; }
    HResult getTaxInvoice(std::string* text) override {
        *text = "<TaxInvoice/>";
        return kOk;
    }
    HResult getRValue(std::string* text) override {
        *text = "random";
        return kOk;
    }
    HResult setPolicySet(Text) override { return kOk; }
    HResult setStorageType(int32_t) override { return kOk; }
    HResult loadKeyAndCert(int32_t, Text, Text, Text, int32_t* status) override {
        return answer(__func__, status);
    }
    HResult checkRvalue(Text, Text, int32_t* status) override { return answer(__func__, status); }
    HResult verify(Text, int32_t* status) override { return answer(__func__, status); }
    HResult getCertificateProperty(int32_t index, std::string* text) override {
        *text = std::to_string(index);
        return kOk;
    }
    HResult close(int32_t* status) override { return answer(__func__, status); }
    HResult GetversionInfo(std::string* text) override {
        *text = "scripted";
        return kOk;
    }
    HResult initXML(int32_t* status) override { return answer(__func__, status); }
    HResult originalIssueID(Text, int32_t* status) override { return answer(__func__, status); }
    HResult taxInvoiceDocumentV3(Text, Text, Text, Text, Text, Text, Text,
                                 int32_t* status) override {
        return answer(__func__, status);
    }

    HResult reserved16() override { return platform::kNotImplemented; }
    HResult reserved19() override { return platform::kNotImplemented; }
    HResult reserved20() override { return platform::kNotImplemented; }
    HResult reserved22() override { return platform::kNotImplemented; }

private:
    HResult answer(const std::string& method, int32_t* status) {
        *status = 0;
        const auto entry = std::ranges::find(script_, method, &Entry::first);
        if (entry == script_.end()) {
            return kOk;
        }
        const std::string result = std::exchange(entry->second, {});
        script_.erase(entry);
        if (result == "fail") {
            return platform::kUnspecifiedFailure;
        }
        *status = std::stoi(result);
        if (*status != 0) {
            failed_ = method;
        }
        return kOk;
    }

    using Entry = std::pair<std::string, std::string>;
    std::vector<Entry> script_;
    std::string failed_;
};

}  // namespace

extern "C" [[gnu::visibility("default")]] platform::HResult DllGetClassObject(
    const char* classId, const char* interfaceId, void** object) {
    return platform::getClassObject<ScriptedXmlToolkit>(classId, classId, interfaceId, object);
}
