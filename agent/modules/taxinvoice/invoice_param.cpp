#include "agent/modules/taxinvoice/invoice_param.h"

#include "agent/modules/taxinvoice/invoice_wrapper.h"
#include "common/json.h"

namespace jxobject {
namespace {

using Section = const Json::Value&;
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

int32_t set(Wrapper& wrapper, auto setter, Section section, auto... members) {
    return (wrapper.*setter)(argument(section, members)...);
}

template <auto setter>
int32_t party(Wrapper& wrapper, Section section) {
    return set(wrapper, setter, section, "ID", "Name", "SpecifiedPersonName", "TypeCode",
               "ClassificationCode", "TaxRegistrationID");
}

template <auto setter>
int32_t contact(Wrapper& wrapper, Section section) {
    return set(wrapper, setter, section, "DepartmentName", "PersonName", "Telephone", "Email");
}

template <auto setter>
int32_t address(Wrapper& wrapper, Section section) {
    return set(wrapper, setter, section, "SpecifiedAddressLineOne");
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
         return set(wrapper, &Wrapper::exchangedDocument, section, "ID", "ReferencedDocument",
                    "IssueDate");
     }},
    {"taxInvoiceDocument", Form::Single,
     [](Wrapper& wrapper, Section section) {
         return set(wrapper, &Wrapper::taxInvoiceDocument, section, "IssueID", "IssueDateTime",
                    "TypeCode", "PurposeCode", "AmendmentStatusCode", "DescriptionText");
     }},
    {"taxInvoiceDocumentV3", Form::Single,
     [](Wrapper& wrapper, Section section) {
         return set(wrapper, &Wrapper::taxInvoiceDocumentV3, section, "IssueID", "IssueDateTime",
                    "TypeCode", "PurposeCode", "AmendmentStatusCode", "DescriptionText",
                    "OriginalIssueID");
     }},
    {"addDescriptionText", Form::List,
     [](Wrapper& wrapper, Section section) {
         return set(wrapper, &Wrapper::addDescriptionText, section, "DescriptionText");
     }},
    {"originalIssueID", Form::Single,
     [](Wrapper& wrapper, Section section) {
         return set(wrapper, &Wrapper::originalIssueID, section, "OriginalIssueID");
     }},
    {"invoicerParty", Form::Single, party<&Wrapper::invoicerParty>},
    {"invoicerPartyDefinedContact", Form::Single, contact<&Wrapper::invoicerPartyDefinedContact>},
    {"invoicerPartySpecifiedAddress", Form::Single,
     address<&Wrapper::invoicerPartySpecifiedAddress>},
    {"invoiceeParty", Form::Single,
     [](Wrapper& wrapper, Section section) {
         return set(wrapper, &Wrapper::invoiceeParty, section, "ID", "BusinessType", "Name",
                    "SpecifiedPersonName", "TypeCode", "ClassificationCode", "TaxRegistrationID");
     }},
    {"invoiceePartySpecifiedAddress", Form::Single,
     address<&Wrapper::invoiceePartySpecifiedAddress>},
    {"invoiceePartyPrimaryDefinedContact", Form::Single,
     contact<&Wrapper::invoiceePartyPrimaryDefinedContact>},
    {"invoiceePartySecondaryDefinedContact", Form::Single,
     contact<&Wrapper::invoiceePartySecondaryDefinedContact>},
    {"brokerParty", Form::Single, party<&Wrapper::brokerParty>},
    {"brokerPartyDefinedContact", Form::Single, contact<&Wrapper::brokerPartyDefinedContact>},
    {"brokerPartySpecifiedAddress", Form::Single, address<&Wrapper::brokerPartySpecifiedAddress>},
    {"specifiedPaymentMeans", Form::List,
     [](Wrapper& wrapper, Section section) {
         return set(wrapper, &Wrapper::specifiedPaymentMeans, section, "TypeCode", "PaidAmount");
     }},
    {"specifiedMonetarySummation", Form::Single,
     [](Wrapper& wrapper, Section section) {
         return set(wrapper, &Wrapper::specifiedMonetarySummation, section, "ChargeTotal",
                    "TaxTotal", "GrandTotal");
     }},
    {"tradeLineItem", Form::List,
     [](Wrapper& wrapper, Section section) {
         return set(wrapper, &Wrapper::tradeLineItem, section, Integer{"Sequence"},
                    "PurchaseExpiry", "Name", "Information", "Description", "ChargeableUnit",
                    "UnitPrice", "InvoiceAmount", "TotalTax");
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
