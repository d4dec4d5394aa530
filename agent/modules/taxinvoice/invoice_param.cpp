#include "agent/modules/taxinvoice/invoice_param.h"

#include "agent/modules/taxinvoice/invoice_wrapper.h"
#include "common/json.h"

namespace jxobject {
namespace {

using Section = const Json::Value&;
using components::IQMXMLToolkit;
using Wrapper = QMXMLToolkitObjectWrapper;

struct Integer {
    const char* key;
};

std::string argument(Section section, const char* key) {
    return Util::Json::GetString(section, key);
}

int32_t argument(Section section, Integer member) {
    return Util::Json::GetInt(section, member.key);
}

template <auto setter>
int32_t set(Wrapper& wrapper, Section section, auto... members) {
    return wrapper.call<setter>(argument(section, members)...);
}

template <auto setter>
int32_t party(Wrapper& wrapper, Section section) {
    return set<setter>(wrapper, section, "ID", "Name", "SpecifiedPersonName", "TypeCode",
                       "ClassificationCode", "TaxRegistrationID");
}

template <auto setter>
int32_t contact(Wrapper& wrapper, Section section) {
    return set<setter>(wrapper, section, "DepartmentName", "PersonName", "Telephone", "Email");
}

template <auto setter>
int32_t address(Wrapper& wrapper, Section section) {
    return set<setter>(wrapper, section, "SpecifiedAddressLineOne");
}

enum class Form { Single, List };

struct Step {
    const char* key;
    Form form;
    int32_t (*set)(Wrapper& wrapper, Section section);
};

constexpr Step kSteps[] = {
    {"exchangedDocument", Form::Single,
     [](Wrapper& wrapper, Section section) {
         return set<&IQMXMLToolkit::exchangedDocument>(wrapper, section, "ID", "ReferencedDocument",
                                                       "IssueDate");
     }},
    {"taxInvoiceDocument", Form::Single,
     [](Wrapper& wrapper, Section section) {
         return set<&IQMXMLToolkit::taxInvoiceDocument>(wrapper, section, "IssueID",
                                                        "IssueDateTime", "TypeCode", "PurposeCode",
                                                        "AmendmentStatusCode", "DescriptionText");
     }},
    {"taxInvoiceDocumentV3", Form::Single,
     [](Wrapper& wrapper, Section section) {
         return set<&IQMXMLToolkit::taxInvoiceDocumentV3>(
             wrapper, section, "IssueID", "IssueDateTime", "TypeCode", "PurposeCode",
             "AmendmentStatusCode", "DescriptionText", "OriginalIssueID");
     }},
    {"addDescriptionText", Form::List,
     [](Wrapper& wrapper, Section section) {
         return set<&IQMXMLToolkit::addDescriptionText>(wrapper, section, "DescriptionText");
     }},
    {"originalIssueID", Form::Single,
     [](Wrapper& wrapper, Section section) {
         return set<&IQMXMLToolkit::originalIssueID>(wrapper, section, "OriginalIssueID");
     }},
    {"invoicerParty", Form::Single, party<&IQMXMLToolkit::invoicerParty>},
    {"invoicerPartyDefinedContact", Form::Single,
     contact<&IQMXMLToolkit::invoicerPartyDefinedContact>},
    {"invoicerPartySpecifiedAddress", Form::Single,
     address<&IQMXMLToolkit::invoicerPartySpecifiedAddress>},
    {"invoiceeParty", Form::Single,
     [](Wrapper& wrapper, Section section) {
         return set<&IQMXMLToolkit::invoiceeParty>(wrapper, section, "ID", "BusinessType", "Name",
                                                   "SpecifiedPersonName", "TypeCode",
                                                   "ClassificationCode", "TaxRegistrationID");
     }},
    {"invoiceePartySpecifiedAddress", Form::Single,
     address<&IQMXMLToolkit::invoiceePartySpecifiedAddress>},
    {"invoiceePartyPrimaryDefinedContact", Form::Single,
     contact<&IQMXMLToolkit::invoiceePartyPrimaryDefinedContact>},
    {"invoiceePartySecondaryDefinedContact", Form::Single,
     contact<&IQMXMLToolkit::invoiceePartySecondaryDefinedContact>},
    {"brokerParty", Form::Single, party<&IQMXMLToolkit::brokerParty>},
    {"brokerPartyDefinedContact", Form::Single, contact<&IQMXMLToolkit::brokerPartyDefinedContact>},
    {"brokerPartySpecifiedAddress", Form::Single,
     address<&IQMXMLToolkit::brokerPartySpecifiedAddress>},
    {"specifiedPaymentMeans", Form::List,
     [](Wrapper& wrapper, Section section) {
         return set<&IQMXMLToolkit::specifiedPaymentMeans>(wrapper, section, "TypeCode",
                                                           "PaidAmount");
     }},
    {"specifiedMonetarySummation", Form::Single,
     [](Wrapper& wrapper, Section section) {
         return set<&IQMXMLToolkit::specifiedMonetarySummation>(wrapper, section, "ChargeTotal",
                                                                "TaxTotal", "GrandTotal");
     }},
    {"tradeLineItem", Form::List,
     [](Wrapper& wrapper, Section section) {
         return set<&IQMXMLToolkit::tradeLineItem>(
             wrapper, section, Integer{"Sequence"}, "PurchaseExpiry", "Name", "Information",
             "Description", "ChargeableUnit", "UnitPrice", "InvoiceAmount", "TotalTax");
     }},
};

int32_t run(const Step& step, Wrapper& wrapper, const Json::Value& value) {
    if (step.form == Form::Single) {
        return step.set(wrapper, value);
    }
    if (value.isArray()) {
        for (Section element : value) {
            if (const int32_t result = step.set(wrapper, element); result != 0) {
                return result;
            }
        }
    }
    return 0;
}

}  // namespace

int32_t QMXMLToolkitParam::setParams(const Json::Value& document) {
    for (const Step& step : kSteps) {
        const Json::Value* value = Util::Json::Find(document, step.key);
        if (const int32_t result = value ? run(step, wrapper_, *value) : 0; result != 0) {
            return result;
        }
    }
    return 0;
}

}  // namespace jxobject
