#include "agent/core/response.h"

#include "common/json.h"

namespace handler {
namespace {

bool hasSuccessCode(const Json::Value& object) {
    return object[JsonKey::code()] == Json::Value(kSuccess);
}

}  // namespace

Response::Response(int code) : Response(code, "") {
    setData("");
}

Response::Response(int code, const std::string& message) : value_(makeErrorValue(message, code)) {}

void Response::setData(Json::Value data) {
    set(JsonKey::data(), std::move(data));
}

void Response::set(const char* name, Json::Value value) {
    value_[name] = std::move(value);
}

const Json::Value& Response::getDataValue() const {
    return value_[JsonKey::data()];
}

bool Response::isSuccess() const {
    return hasSuccessCode(value_);
}

bool Response::isDataSuccess() const {
    const Json::Value& data = getDataValue();
    return data.isObject() ? hasSuccessCode(data) : !data.isNull();
}

std::string Response::toString() const {
    try {
        return Util::Json::Write(value_);
    } catch (const std::exception& error) {
        return R"({"res":-1,"message":)" + Util::Json::ToString(error.what()) + "}";
    }
}

Response makeErrorResponse(const std::string& message, int code) {
    return {code, message};
}

Response makeSuccessResponse(Json::Value data) {
    Response response;
    response.setData(std::move(data));
    return response;
}

Json::Value makeErrorValue(const std::string& message, int code) {
    Json::Value value;
    value[JsonKey::code()] = code;
    value[JsonKey::errorMessage()] = message;
    return value;
}

Json::Value makeSuccessValue(Json::Value data) {
    Json::Value value;
    value[JsonKey::code()] = kSuccess;
    value[JsonKey::data()] = std::move(data);
    return value;
}

void Response::carry(std::shared_ptr<void> share, std::size_t bytes) {
    carried_ = std::move(share);
    carriedBytes_ = bytes;
}

}  // namespace handler
