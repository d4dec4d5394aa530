// The content of one tax invoice, and its XML in the national standard's names and order. Texts are
// UTF-8 that XML can hold. Amounts stay texts, so no size or precision is lost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace components::xmltoolkit {

inline constexpr const char* kInvoiceNamespace =
    "urn:kr:or:kec:standard:Tax:ReusableAggregateBusinessInformationEntitySchemaModule:1:0";

/// For the sender's own records. The signature does not cover it.
struct Exchange {
    std::string id, referencedDocument, issueDate;
};

struct Heading {
    std::string issueId, issueDateTime, typeCode, purposeCode, amendmentCode, description;
};

struct Business {
    std::string id, name, representative, kind, item, taxRegistrationId;
};

struct Contact {
    std::string department, person, telephone, email;
};

struct Party {
    Business business;
    std::string businessType;
    std::string address;
    Contact contact;
    Contact secondContact;
};

struct Payment {
    std::string typeCode, amount;
};

struct Totals {
    std::string charge, tax, grand;
};

struct LineItem {
    int32_t sequence = 0;
    std::string purchaseDate, name, information, description, quantity, unitPrice, amount, tax;
};

struct Invoice {
    Exchange exchange;
    Heading heading;
    std::vector<std::string> furtherDescriptions;
    std::string originalIssueId;
    Party invoicer;
    Party invoicee;
    Party broker;
    std::vector<Payment> payments;
    Totals totals;
    std::vector<LineItem> lines;
};

/// An element that would be empty is left out.
std::string toXml(const Invoice& invoice);

}  // namespace components::xmltoolkit
