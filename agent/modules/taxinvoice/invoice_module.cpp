#include "agent/modules/taxinvoice/invoice_module.h"

#include "common/json.h"

namespace jxmodule {
namespace {

using handler::Request;
using handler::Response;
using Object = jxobject::QMXMLToolkitObject;
using Util::Json::GetInt;
using Util::Json::GetObject;
using Util::Json::GetString;

Json::Value asItem(Json::Value document) {
    Json::Value item;
    item[JsonKey::data()] = std::move(document);
    return item;
}

Response sign(Object& object, const Request& request) {
    const auto& data = request.getParam();
    return object.sign(GetInt(data, "type"), GetObject(data, "taxInvoice"), request.getOptions());
}

Response generateTaxInvoiceXML(Object& object, const Request& request) {
    Json::Value param = GetObject(request.getParam(), "param");
    if (param.isArray()) {
        for (Json::Value& element : param) {
            element = asItem(std::move(element));
        }
    } else {
        param = asItem(std::move(param));
    }
    return object.generateTaxInvoiceXML(param, request.getOptions());
}

Response verify(Object& object, const Request& request) {
    return object.verify(GetString(request.getParam(), "signedTaxInvoice"));
}

Response checkRValue(Object& object, const Request& request) {
    const auto& data = request.getParam();
    return object.checkRValue(GetString(data, "RValue"), GetString(data, "signedTaxInvoice"));
}

Response versionInfo(Object& object, const Request& /*request*/) {
    return object.versionInfo();
}

constexpr Command<Object> kCommands[] = {
    {"sign", Run::Queued, sign},
    {"generateTaxInvoiceXML", Run::AtOnce, generateTaxInvoiceXML},
    {"verify", Run::AtOnce, verify},
    {"checkRValue", Run::AtOnce, checkRValue},
    {"versionInfo", Run::AtOnce, versionInfo},
};

}  // namespace

QMXMLToolkitModule::QMXMLToolkitModule() : CommandModule(kCommands) {}

}  // namespace jxmodule
