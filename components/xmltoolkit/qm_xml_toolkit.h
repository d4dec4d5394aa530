#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/component.h"

namespace components {

/// What sign() signs.
enum InvoiceSignType : int32_t {
    kSignSetInvoice = 1,     ///< The invoice given to setTaxInvoice().
    kSignInvoiceText = 2,    ///< Its text argument, an invoice.
    kSignInvoiceBase64 = 3,  ///< Its text argument, an invoice's UTF-8 bytes in Base64.
};

/// Builds, signs and verifies electronic tax invoices. A unit of work runs from init() to close()
/// on one thread, and each invoice in it starts with initXML(). A status other than 0 is a failure,
/// which GeterrorMessage() describes. The order of the methods is part of the binary interface.
class IQMXMLToolkit : public platform::IUnknown {
public:
    using HResult = platform::HResult;
    using Text = std::string_view;

    static constexpr const char* kId = "{C3E3917C-4488-4824-B35E-E316B06EC569}";

    virtual HResult exchangedDocument(Text id, Text referencedDocument, Text issueDate,
                                      int32_t* status) = 0;
    virtual HResult init(int32_t* status) = 0;
    virtual HResult taxInvoiceDocument(Text issueId, Text issueDateTime, Text typeCode,
                                       Text purposeCode, Text amendmentCode, Text description,
                                       int32_t* status) = 0;
    virtual HResult invoicerParty(Text id, Text name, Text representative, Text businessKind,
                                  Text businessItem, Text taxRegistrationId, int32_t* status) = 0;
    virtual HResult invoicerPartySpecifiedAddress(Text line, int32_t* status) = 0;
    virtual HResult invoicerPartyDefinedContact(Text department, Text person, Text telephone,
                                                Text email, int32_t* status) = 0;
    virtual HResult invoiceeParty(Text id, Text businessType, Text name, Text representative,
                                  Text businessKind, Text businessItem, Text taxRegistrationId,
                                  int32_t* status) = 0;
    virtual HResult invoiceePartySpecifiedAddress(Text line, int32_t* status) = 0;
    virtual HResult invoiceePartyPrimaryDefinedContact(Text department, Text person, Text telephone,
                                                       Text email, int32_t* status) = 0;
    virtual HResult invoiceePartySecondaryDefinedContact(Text department, Text person,
                                                         Text telephone, Text email,
                                                         int32_t* status) = 0;
    virtual HResult brokerParty(Text id, Text name, Text representative, Text businessKind,
                                Text businessItem, Text taxRegistrationId, int32_t* status) = 0;
    virtual HResult brokerPartySpecifiedAddress(Text line, int32_t* status) = 0;
    virtual HResult brokerPartyDefinedContact(Text department, Text person, Text telephone,
                                              Text email, int32_t* status) = 0;
    virtual HResult specifiedPaymentMeans(Text typeCode, Text paidAmount, int32_t* status) = 0;
    virtual HResult specifiedMonetarySummation(Text chargeTotal, Text taxTotal, Text grandTotal,
                                               int32_t* status) = 0;
    virtual HResult tradeLineItem(int32_t sequence, Text purchaseDate, Text name, Text information,
                                  Text description, Text quantity, Text unitPrice, Text amount,
                                  Text tax, int32_t* status) = 0;
    virtual HResult reserved16() = 0;
    virtual HResult saveToTaxInvoiceFile(Text path, int32_t* status) = 0;
    virtual HResult sign(int32_t signType, Text text, int32_t* status) = 0;
    virtual HResult reserved19() = 0;
    virtual HResult reserved20() = 0;
    virtual HResult GeterrorMessage(std::string* text) = 0;
    virtual HResult reserved22() = 0;
    virtual HResult addDescriptionText(Text description, int32_t* status) = 0;
    virtual HResult getSignedTaxInvoice(std::string* text) = 0;
    virtual HResult setTaxInvoice(Text xml) = 0;
    virtual HResult getTaxInvoice(std::string* text) = 0;
    virtual HResult getRValue(std::string* text) = 0;
    virtual HResult setPolicySet(Text policies) = 0;
    virtual HResult setStorageType(int32_t medium) = 0;
    virtual HResult loadKeyAndCert(int32_t kind, Text subjectDn, Text unused, Text password,
                                   int32_t* status) = 0;
    virtual HResult checkRvalue(Text rValue, Text signedXml, int32_t* status) = 0;
    virtual HResult verify(Text signedXml, int32_t* status) = 0;
    virtual HResult getCertificateProperty(int32_t index, std::string* text) = 0;
    virtual HResult close(int32_t* status) = 0;
    virtual HResult GetversionInfo(std::string* text) = 0;
    virtual HResult initXML(int32_t* status) = 0;
    virtual HResult originalIssueID(Text issueId, int32_t* status) = 0;
    virtual HResult taxInvoiceDocumentV3(Text issueId, Text issueDateTime, Text typeCode,
                                         Text purposeCode, Text amendmentCode, Text description,
                                         Text originalIssueId, int32_t* status) = 0;
    /// The file that the last saveToTaxInvoiceFile() wrote: its path as given, with the name that
    /// the file took, since an existing file is never replaced.
    virtual HResult getSavedTaxInvoiceFile(std::string* path) = 0;

protected:
    ~IQMXMLToolkit() = default;
};

}  // namespace components
