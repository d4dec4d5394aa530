#include "agent/modules/taxinvoice/invoice_object.h"

#include <utility>

#include "agent/modules/certificate_properties.h"
#include "agent/modules/taxinvoice/invoice_param.h"
#include "common/json.h"
#include "platform/code_page.h"

namespace jxobject {
namespace {

using components::IQMXMLToolkit;
using handler::Response;
using Util::Json::GetString;

// The page's "type" for a document that is described in JSON. Every other type is a text.
constexpr int32_t kDescribedInJson = 0;
constexpr int kAnyMedium = -1;

constexpr auto kPropertyKeys = certificatePropertyKeys("serialNumber");

/// One unit of work on the component. It is closed exactly once, so that no key stays loaded.
class XMLToolkitScope {
public:
    explicit XMLToolkitScope(QMXMLToolkitObjectWrapper& wrapper) : wrapper_(wrapper) {}
    XMLToolkitScope(const XMLToolkitScope&) = delete;
    XMLToolkitScope& operator=(const XMLToolkitScope&) = delete;

    ~XMLToolkitScope() {
        try {
            close();
        } catch (...) {
            // The exception that ended the work is the one to report.
        }
    }

    int32_t open(const Json::Value& options, bool signing) {
        if (const int32_t result = wrapper_.call<&IQMXMLToolkit::init>(); result != 0 || !signing) {
            return result;
        }
        applyOptions(options);
        return wrapper_.call<&IQMXMLToolkit::loadKeyAndCert>(0, "", "", "");
    }

    void close() {
        if (!std::exchange(closed_, true)) {
            wrapper_.call<&IQMXMLToolkit::close>();
        }
    }

private:
    void applyOptions(const Json::Value& options) {
        wrapper_.call<&IQMXMLToolkit::setPolicySet>(GetString(options, "policySet"));
        if (const int medium = Util::Json::GetInt(options, "storageType", kAnyMedium);
            medium >= 0) {
            wrapper_.call<&IQMXMLToolkit::setStorageType>(medium);
        }
    }

    QMXMLToolkitObjectWrapper& wrapper_;
    bool closed_ = false;
};

}  // namespace

Response QMXMLToolkitObject::sign(int32_t type, const Json::Value& items, Options options) {
    return runTaxInvoices(type, items, options, Work::Sign);
}

Response QMXMLToolkitObject::generateTaxInvoiceXML(const Json::Value& items, Options options) {
    return runTaxInvoices(kDescribedInJson, items, options, Work::Build);
}

Response QMXMLToolkitObject::verify(Text signedTaxInvoice) {
    int32_t result = wrapper_.call<&IQMXMLToolkit::init>();
    if (result == 0) {
        result = wrapper_.call<&IQMXMLToolkit::verify>(signedTaxInvoice);
    }
    if (result != 0) {
        return errorAnswer(result);
    }
    Json::Value data;
    data["verifyResult"] = true;
    data["certInfo"] = getCertificateProperties();
    wrapper_.call<&IQMXMLToolkit::close>();
    return successAnswer(std::move(data));
}

Response QMXMLToolkitObject::checkRValue(Text rValue, Text signedTaxInvoice) {
    int32_t result = wrapper_.call<&IQMXMLToolkit::init>();
    if (result == 0) {
        result = wrapper_.call<&IQMXMLToolkit::checkRvalue>(rValue, signedTaxInvoice);
    }
    if (result != 0) {
        return errorAnswer(result);
    }
    wrapper_.call<&IQMXMLToolkit::close>();
    return successAnswer();
}

Response QMXMLToolkitObject::versionInfo() {
    return successAnswer(wrapper_.call<&IQMXMLToolkit::GetversionInfo>());
}

Response QMXMLToolkitObject::runTaxInvoices(int32_t type, const Json::Value& items, Options options,
                                            Work work) {
    if (items.isNull() || (items.isArray() && items.empty())) {
        return successAnswer(Json::arrayValue);
    }
    XMLToolkitScope scope(wrapper_);
    Outcome outcome;
    if (const int32_t result = scope.open(options, work == Work::Sign); result != 0) {
        outcome = errorAnswer(result);
    } else {
        outcome = items.isArray() ? runList(type, items, work) : runTaxInvoice(type, items, work);
    }
    scope.close();
    auto* output = std::get_if<Json::Value>(&outcome);
    return output ? successAnswer(std::move(*output)) : std::get<Response>(outcome);
}

QMXMLToolkitObject::Outcome QMXMLToolkitObject::runList(int32_t type, const Json::Value& items,
                                                        Work work) {
    Json::Value outputs(Json::arrayValue);
    for (const Json::Value& item : items) {
        Outcome outcome = runTaxInvoice(type, item, work);
        if (std::holds_alternative<Response>(outcome)) {
            return outcome;
        }
        outputs.append(std::get<Json::Value>(std::move(outcome)));
    }
    return outputs;
}

QMXMLToolkitObject::Outcome QMXMLToolkitObject::runTaxInvoice(int32_t type, const Json::Value& item,
                                                              Work work) {
    wrapper_.call<&IQMXMLToolkit::initXML>();
    return makeTaxInvoice(type, Util::Json::GetObject(item, JsonKey::data()),
                          GetString(item, "saveToTaxInvoiceFile"), work);
}

QMXMLToolkitObject::Outcome QMXMLToolkitObject::makeTaxInvoice(int32_t type,
                                                               const Json::Value& document,
                                                               Text savePath, Work work) {
    if (type != kDescribedInJson) {
        if (!document.isString()) {
            return Response(handler::kInvalidParameter,
                            "타입 1,2,3의 서명인 경우 데이터는 반드시 문자열"_ko);
        }
    } else if (!document.isObject()) {
        return Response(handler::kInvalidParameter,
                        "타입 0의 서명인 경우 데이터는 반드시 오브젝트"_ko);
    } else if (const int32_t result = QMXMLToolkitParam(wrapper_).setParams(document);
               result != 0) {
        return errorAnswer(result);
    }
    if (work == Work::Build) {
        return Json::Value(wrapper_.call<&IQMXMLToolkit::getTaxInvoice>());
    }

    if (const int32_t result = signDocument(type, document); result != 0) {
        return errorAnswer(result);
    }
    Json::Value output;
    output["signedTaxInvoice"] = wrapper_.call<&IQMXMLToolkit::getSignedTaxInvoice>();
    output["RValue"] = wrapper_.call<&IQMXMLToolkit::getRValue>();
    output["certInfo"] = getCertificateProperties();
    const int32_t saved =
        savePath.empty() ? 0 : wrapper_.call<&IQMXMLToolkit::saveToTaxInvoiceFile>(savePath);
    if (saved != 0) {
        return errorAnswer(saved);
    }
    // An existing file is never replaced, so the file may have taken another name.
    if (!savePath.empty()) {
        output["taxInvoiceFile"] = wrapper_.call<&IQMXMLToolkit::getSavedTaxInvoiceFile>();
    }
    return output;
}

int32_t QMXMLToolkitObject::signDocument(int32_t type, const Json::Value& document) {
    switch (type) {
        case kDescribedInJson:
            wrapper_.call<&IQMXMLToolkit::setTaxInvoice>(
                wrapper_.call<&IQMXMLToolkit::getTaxInvoice>());
            return wrapper_.call<&IQMXMLToolkit::sign>(components::kSignSetInvoice, "");
        case components::kSignSetInvoice:
            wrapper_.call<&IQMXMLToolkit::setTaxInvoice>(document.asString());
            return wrapper_.call<&IQMXMLToolkit::sign>(type, "");
        case components::kSignInvoiceText:
        case components::kSignInvoiceBase64:
            return wrapper_.call<&IQMXMLToolkit::sign>(type, document.asString());
        default:
            return wrapper_.call<&IQMXMLToolkit::sign>(type, "");
    }
}

Json::Value QMXMLToolkitObject::getCertificateProperties() {
    Json::Value properties;
    int32_t number = 0;
    for (const char* key : kPropertyKeys) {
        properties[key] = wrapper_.call<&IQMXMLToolkit::getCertificateProperty>(++number);
    }
    return properties;
}

Json::Value QMXMLToolkitObject::errorValue(int32_t result) {
    const auto code = static_cast<int16_t>(result);
    return handler::makeErrorValue(
        code != 0 ? wrapper_.call<&IQMXMLToolkit::GeterrorMessage>() : "", code);
}

Response QMXMLToolkitObject::errorAnswer(int32_t result) {
    return handler::makeSuccessResponse(errorValue(result));
}

}  // namespace jxobject
