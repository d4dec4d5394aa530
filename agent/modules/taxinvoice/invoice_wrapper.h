#pragma once

#include <tuple>

#include "agent/modules/component_wrapper.h"
#include "components/xmltoolkit/qm_xml_toolkit.h"

namespace jxobject {
namespace invoice_calls {

using components::IQMXMLToolkit;

/// The methods of the XML toolkit component that the agent uses, and how each is logged. The
/// password and the R-value reach the log only as their masks.
inline constexpr auto kTable = std::tuple{
    LoggedCall<&IQMXMLToolkit::exchangedDocument>{"exchangedDocument"},
    LoggedCall<&IQMXMLToolkit::init>{"init"},
    LoggedCall<&IQMXMLToolkit::taxInvoiceDocument>{"taxInvoiceDocument"},
    LoggedCall<&IQMXMLToolkit::invoicerParty>{"invoicerParty"},
    LoggedCall<&IQMXMLToolkit::invoicerPartySpecifiedAddress>{"invoicerPartySpecifiedAddress"},
    LoggedCall<&IQMXMLToolkit::invoicerPartyDefinedContact>{"invoicerPartyDefinedContact"},
    LoggedCall<&IQMXMLToolkit::invoiceeParty>{"invoiceeParty"},
    LoggedCall<&IQMXMLToolkit::invoiceePartySpecifiedAddress>{"invoiceePartySpecifiedAddress"},
    LoggedCall<&IQMXMLToolkit::invoiceePartyPrimaryDefinedContact>{
        "invoiceePartyPrimaryDefinedContact"},
    LoggedCall<&IQMXMLToolkit::invoiceePartySecondaryDefinedContact>{
        "invoiceePartySecondaryDefinedContact"},
    LoggedCall<&IQMXMLToolkit::brokerParty>{"brokerParty"},
    LoggedCall<&IQMXMLToolkit::brokerPartySpecifiedAddress>{"brokerPartySpecifiedAddress"},
    LoggedCall<&IQMXMLToolkit::brokerPartyDefinedContact>{"brokerPartyDefinedContact"},
    LoggedCall<&IQMXMLToolkit::specifiedPaymentMeans>{"specifiedPaymentMeans"},
    LoggedCall<&IQMXMLToolkit::specifiedMonetarySummation>{"specifiedMonetarySummation"},
    LoggedCall<&IQMXMLToolkit::tradeLineItem>{"tradeLineItem"},
    LoggedCall<&IQMXMLToolkit::saveToTaxInvoiceFile>{"saveToTaxInvoiceFile"},
    LoggedCall<&IQMXMLToolkit::getSavedTaxInvoiceFile>{"getSavedTaxInvoiceFile"},
    LoggedCall<&IQMXMLToolkit::sign>{"sign"},
    LoggedCall<&IQMXMLToolkit::GeterrorMessage>{"GeterrorMessage"},
    LoggedCall<&IQMXMLToolkit::addDescriptionText>{"addDescriptionText"},
    LoggedCall<&IQMXMLToolkit::getSignedTaxInvoice>{"getSignedTaxInvoice"},
    LoggedCall<&IQMXMLToolkit::setTaxInvoice>{"setTaxInvoice"},
    LoggedCall<&IQMXMLToolkit::getTaxInvoice>{"getTaxInvoice"},
    LoggedCall<&IQMXMLToolkit::getRValue>{.name = "getRValue", .product = Product::Secret},
    LoggedCall<&IQMXMLToolkit::setPolicySet>{"setPolicySet"},
    LoggedCall<&IQMXMLToolkit::setStorageType>{"setStorageType"},
    // The kind is always 0, the second text unused.
    LoggedCall<&IQMXMLToolkit::loadKeyAndCert>{.name = "loadKeyAndCert", .masked = places(3)},
    LoggedCall<&IQMXMLToolkit::checkRvalue>{.name = "checkRvalue", .masked = places(0)},
    LoggedCall<&IQMXMLToolkit::verify>{"verify"},
    LoggedCall<&IQMXMLToolkit::getCertificateProperty>{"getCertificateProperty"},
    LoggedCall<&IQMXMLToolkit::close>{"close"},
    LoggedCall<&IQMXMLToolkit::GetversionInfo>{"GetversionInfo"},
    LoggedCall<&IQMXMLToolkit::initXML>{"initXML"},
    LoggedCall<&IQMXMLToolkit::originalIssueID>{"originalIssueID"},
    LoggedCall<&IQMXMLToolkit::taxInvoiceDocumentV3>{"taxInvoiceDocumentV3"},
};

}  // namespace invoice_calls

/// The XML toolkit component, its calls made and logged as its table says.
class QMXMLToolkitObjectWrapper
    : public ComponentWrapper<components::IQMXMLToolkit, invoice_calls::kTable> {
public:
    QMXMLToolkitObjectWrapper()
        : ComponentWrapper("QMXMLToolkitObjectWrapper", platform::class_id::kXmlToolkit) {}
};

}  // namespace jxobject
