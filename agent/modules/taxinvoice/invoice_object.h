#pragma once

#include <variant>

#include "agent/modules/object_base.h"
#include "agent/modules/taxinvoice/invoice_wrapper.h"

namespace jxobject {

/// Carries out the commands of the module "QMXMLToolkit". A document of the wrong JSON type is
/// answered with code 3; every other response has code 0 and tells the outcome inside its "data".
class QMXMLToolkitObject final : public CommandObject<QMXMLToolkitObjectWrapper> {
    using Options = const Json::Value&;
    using Response = handler::Response;
    using Text = const std::string&;

public:
    /// `items` is one {"data", "saveToTaxInvoiceFile"} or an array of them. The first failure is
    /// the answer for the whole array.
    Response sign(int32_t type, const Json::Value& items, Options options);
    Response generateTaxInvoiceXML(const Json::Value& items, Options options);

    Response verify(Text signedTaxInvoice);
    Response checkRValue(Text rValue, Text signedTaxInvoice);
    Response versionInfo();

private:
    enum class Work { Build, Sign };
    /// What one document became, or the response that reports its failure.
    using Outcome = std::variant<Json::Value, Response>;

    Response runTaxInvoices(int32_t type, const Json::Value& items, Options options, Work work);
    Outcome runList(int32_t type, const Json::Value& items, Work work);
    Outcome runTaxInvoice(int32_t type, const Json::Value& item, Work work);
    Outcome makeTaxInvoice(int32_t type, const Json::Value& document, Text savePath, Work work);
    int32_t signDocument(int32_t type, const Json::Value& document);

    Json::Value getCertificateProperties();
    Json::Value errorValue(int32_t result);
    Response errorAnswer(int32_t result);
};

}  // namespace jxobject
