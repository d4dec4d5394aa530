#pragma once

#include "agent/modules/component_wrapper.h"
#include "components/xmltoolkit/qm_xml_toolkit.h"

namespace jxobject {

/// The methods of the XML toolkit component that the agent uses, each logged.
class QMXMLToolkitObjectWrapper : public ComponentWrapper<components::IQMXMLToolkit> {
    using Toolkit = components::IQMXMLToolkit;
    using Text = const std::string&;

public:
    QMXMLToolkitObjectWrapper()
        : ComponentWrapper("QMXMLToolkitObjectWrapper", platform::class_id::kXmlToolkit) {}

    int32_t exchangedDocument(Text id, Text referencedDocument, Text issueDate) {
        return call(__func__, &Toolkit::exchangedDocument, id, referencedDocument, issueDate);
    }
    int32_t init() { return call(__func__, &Toolkit::init); }
    int32_t taxInvoiceDocument(Text issueId, Text issueDateTime, Text typeCode, Text purposeCode,
                               Text amendmentCode, Text description) {
        return call(__func__, &Toolkit::taxInvoiceDocument, issueId, issueDateTime, typeCode,
                    purposeCode, amendmentCode, description);
    }
    int32_t invoicerParty(Text id, Text name, Text representative, Text businessKind,
                          Text businessItem, Text taxRegistrationId) {
        return call(__func__, &Toolkit::invoicerParty, id, name, representative, businessKind,
                    businessItem, taxRegistrationId);
    }
    int32_t invoicerPartySpecifiedAddress(Text line) {
        return call(__func__, &Toolkit::invoicerPartySpecifiedAddress, line);
    }
    int32_t invoicerPartyDefinedContact(Text department, Text person, Text telephone, Text email) {
        return call(__func__, &Toolkit::invoicerPartyDefinedContact, department, person, telephone,
                    email);
    }
    int32_t invoiceeParty(Text id, Text businessType, Text name, Text representative,
                          Text businessKind, Text businessItem, Text taxRegistrationId) {
        return call(__func__, &Toolkit::invoiceeParty, id, businessType, name, representative,
                    businessKind, businessItem, taxRegistrationId);
    }
    int32_t invoiceePartySpecifiedAddress(Text line) {
        return call(__func__, &Toolkit::invoiceePartySpecifiedAddress, line);
    }
    int32_t invoiceePartyPrimaryDefinedContact(Text department, Text person, Text telephone,
                                               Text email) {
        return call(__func__, &Toolkit::invoiceePartyPrimaryDefinedContact, department, person,
                    telephone, email);
    }
    int32_t invoiceePartySecondaryDefinedContact(Text department, Text person, Text telephone,
                                                 Text email) {
        return call(__func__, &Toolkit::invoiceePartySecondaryDefinedContact, department, person,
                    telephone, email);
    }
    int32_t brokerParty(Text id, Text name, Text representative, Text businessKind,
                        Text businessItem, Text taxRegistrationId) {
        return call(__func__, &Toolkit::brokerParty, id, name, representative, businessKind,
                    businessItem, taxRegistrationId);
    }
    int32_t brokerPartySpecifiedAddress(Text line) {
        return call(__func__, &Toolkit::brokerPartySpecifiedAddress, line);
    }
    int32_t brokerPartyDefinedContact(Text department, Text person, Text telephone, Text email) {
        return call(__func__, &Toolkit::brokerPartyDefinedContact, department, person, telephone,
                    email);
    }
    int32_t specifiedPaymentMeans(Text typeCode, Text paidAmount) {
        return call(__func__, &Toolkit::specifiedPaymentMeans, typeCode, paidAmount);
    }
    int32_t specifiedMonetarySummation(Text chargeTotal, Text taxTotal, Text grandTotal) {
        return call(__func__, &Toolkit::specifiedMonetarySummation, chargeTotal, taxTotal,
                    grandTotal);
    }
    int32_t tradeLineItem(int32_t sequence, Text purchaseDate, Text name, Text information,
                          Text description, Text quantity, Text unitPrice, Text amount, Text tax) {
        return call(__func__, &Toolkit::tradeLineItem, sequence, purchaseDate, name, information,
                    description, quantity, unitPrice, amount, tax);
    }
    int32_t saveToTaxInvoiceFile(Text path) {
        return call(__func__, &Toolkit::saveToTaxInvoiceFile, path);
    }
    std::string getSavedTaxInvoiceFile() {
        return call(__func__, &Toolkit::getSavedTaxInvoiceFile);
    }
    int32_t sign(int32_t signType, Text text) {
        return call(__func__, &Toolkit::sign, signType, text);
    }
    std::string GeterrorMessage() { return call(__func__, &Toolkit::GeterrorMessage); }
    int32_t addDescriptionText(Text description) {
        return call(__func__, &Toolkit::addDescriptionText, description);
    }
    std::string getSignedTaxInvoice() { return call(__func__, &Toolkit::getSignedTaxInvoice); }
    void setTaxInvoice(Text xml) { callForStatus(__func__, &Toolkit::setTaxInvoice, xml); }
    std::string getTaxInvoice() { return call(__func__, &Toolkit::getTaxInvoice); }
    std::string getRValue() { return callForSecret(__func__, &Toolkit::getRValue); }
    void setPolicySet(Text policies) { callForStatus(__func__, &Toolkit::setPolicySet, policies); }
    void setStorageType(int32_t medium) {
        callForStatus(__func__, &Toolkit::setStorageType, medium);
    }
    int32_t loadKeyAndCert(Text subjectDn, Text unused, Text password) {
        return call(__func__, &Toolkit::loadKeyAndCert, 0, subjectDn, unused, Masked{password});
    }
    int32_t checkRvalue(Text rValue, Text signedXml) {
        return call(__func__, &Toolkit::checkRvalue, Masked{rValue}, signedXml);
    }
    int32_t verify(Text signedXml) { return call(__func__, &Toolkit::verify, signedXml); }
    std::string getCertificateProperty(int32_t index) {
        return call(__func__, &Toolkit::getCertificateProperty, index);
    }
    int32_t close() { return call(__func__, &Toolkit::close); }
    std::string GetversionInfo() { return call(__func__, &Toolkit::GetversionInfo); }
    int32_t initXML() { return call(__func__, &Toolkit::initXML); }
    int32_t originalIssueID(Text issueId) {
        return call(__func__, &Toolkit::originalIssueID, issueId);
    }
    int32_t taxInvoiceDocumentV3(Text issueId, Text issueDateTime, Text typeCode, Text purposeCode,
                                 Text amendmentCode, Text description, Text originalIssueId) {
        return call(__func__, &Toolkit::taxInvoiceDocumentV3, issueId, issueDateTime, typeCode,
                    purposeCode, amendmentCode, description, originalIssueId);
    }
};

}  // namespace jxobject
