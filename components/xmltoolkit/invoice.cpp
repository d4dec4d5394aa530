/*
 * Turns an Invoice into XML text by filling a document tree from the root down and then printing
 * it. The add functions each receive a Group, which stands for an element that may not exist yet,
 * and offer it values one after another. An empty value changes nothing, so an element with no
 * filled value below it never appears. The order of the calls sets the order of the elements, so
 * moving a call changes the output.
 */
#include "components/xmltoolkit/invoice.h"

#include "components/xmltoolkit/xml.h"
#include "platform/format.h"

namespace components::xmltoolkit {
namespace {

// Both placeholders take the same namespace: first as the default one, so that names need no
// prefix, then as the first half of the schemaLocation pair, which ties a namespace to its schema.
constexpr const char* kRoot =
    R"(<TaxInvoice xmlns="%s" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
    R"(xsi:schemaLocation="%s http://www.kec.or.kr/standard/Tax/TaxInvoiceSchemaModule_1.0.xsd"/>)";

/// An element that comes into the document with the first value below it.
class Group {
public:
    // Wraps an element that exists already. The node must not be null, because node() would have
    // no parent to make it from.
    explicit Group(xml::Node root) : node_(root) {}
    // Keeps the parent's address, so the parent must outlive this group.
    Group(Group& parent, const char* name) : parent_(&parent), name_(name) {}

    Group& add(const char* name, const std::string& value) {
        if (!value.empty()) {
            xml::append(node(), name, value);
        }
        return *this;
    }

private:
    xml::Node node() {
        // Asking the parent for its node makes missing ancestors first, outermost first. If a
        // broker has only an address, that one value brings in BrokerParty, then SpecifiedAddress,
        // then LineOneText.
        if (node_ == nullptr) {
            node_ = xml::append(parent_->node(), name_);
        }
        return node_;
    }

    Group* parent_ = nullptr;
    const char* name_ = nullptr;
    xml::Node node_ = nullptr;
};

void addExchange(Group group, const Exchange& exchange) {
    group.add("ID", exchange.id).add("IssueDateTime", exchange.issueDate);
    Group(group, "ReferencedDocument").add("ID", exchange.referencedDocument);
}

void addHeading(Group group, const Invoice& invoice) {
    const Heading& heading = invoice.heading;
    group.add("IssueID", heading.issueId);
    group.add("TypeCode", heading.typeCode);
    group.add("DescriptionText", heading.description);
    // These repeat the element name right after the heading's description, and are written even
    // when that one is empty.
    for (const std::string& description : invoice.furtherDescriptions) {
        group.add("DescriptionText", description);
    }
    group.add("IssueDateTime", heading.issueDateTime);
    group.add("AmendmentStatusCode", heading.amendmentCode);
    group.add("PurposeCode", heading.purposeCode);
    group.add("OriginalIssueID", invoice.originalIssueId);
}

void addContact(Group group, const Contact& contact) {
    group.add("DepartmentNameText", contact.department);
    group.add("PersonNameText", contact.person);
    group.add("TelephoneCommunication", contact.telephone);
    group.add("URICommunication", contact.email);
}

// The first contact's element name differs between parties, so the caller passes it in.
void addParty(Group group, const Party& party, const char* contactName) {
    const Business& business = party.business;
    group.add("ID", business.id);
    group.add("TypeCode", business.kind);
    group.add("NameText", business.name);
    group.add("ClassificationCode", business.item);
    Group(group, "SpecifiedOrganization")
        .add("TaxRegistrationID", business.taxRegistrationId)
        .add("BusinessTypeCode", party.businessType);
    Group(group, "SpecifiedPerson").add("NameText", business.representative);
    addContact({group, contactName}, party.contact);
    addContact({group, "SecondaryDefinedContact"}, party.secondContact);
    Group(group, "SpecifiedAddress").add("LineOneText", party.address);
}

void addSettlement(Group group, const Invoice& invoice) {
    addParty({group, "InvoicerParty"}, invoice.invoicer, "DefinedContact");
    addParty({group, "InvoiceeParty"}, invoice.invoicee, "PrimaryDefinedContact");
    addParty({group, "BrokerParty"}, invoice.broker, "DefinedContact");
    for (const Payment& payment : invoice.payments) {
        Group(group, "SpecifiedPaymentMeans")
            .add("TypeCode", payment.typeCode)
            .add("PaidAmount", payment.amount);
    }
    Group(group, "SpecifiedMonetarySummation")
        .add("ChargeTotalAmount", invoice.totals.charge)
        .add("TaxTotalAmount", invoice.totals.tax)
        .add("GrandTotalAmount", invoice.totals.grand);
}

void addLine(Group group, const LineItem& line) {
    // A number never gives an empty text, so each line item yields an element, even one whose
    // other fields are all empty.
    group.add("SequenceNumeric", std::to_string(line.sequence));
    group.add("DescriptionText", line.description);
    group.add("InvoiceAmount", line.amount);
    group.add("ChargeableUnitQuantity", line.quantity);
    group.add("InformationText", line.information);
    group.add("NameText", line.name);
    group.add("PurchaseExpiryDateTime", line.purchaseDate);
    Group(group, "TotalTax").add("CalculatedAmount", line.tax);
    Group(group, "UnitPrice").add("UnitAmount", line.unitPrice);
}

}  // namespace

std::string toXml(const Invoice& invoice) {
    const xml::Document document(
        platform::printfFormat(kRoot, kInvoiceNamespace, kInvoiceNamespace));
    Group root(document.root());
    addExchange({root, "ExchangedDocument"}, invoice.exchange);
    addHeading({root, "TaxInvoiceDocument"}, invoice);
    addSettlement({root, "TaxInvoiceTradeSettlement"}, invoice);
    for (const LineItem& line : invoice.lines) {
        addLine({root, "TaxInvoiceTradeLineItem"}, line);
    }
    return document.text();
}

}  // namespace components::xmltoolkit
