#include "agent/core/response.h"

#include <initializer_list>
#include <utility>

#include "common/json.h"

namespace handler {
namespace {

bool hasSuccessCode(const Json::Value& object) {
    return object[JsonKey::code()] == Json::Value(kSuccess);
}

// The keys are literals: a static key is neither copied into the value nor freed with it.
Json::Value& member(Json::Value& object, const char* name) {
    return object[Json::StaticString(name)];
}

// Every answer starts as a copy of one of these, which costs a fraction of adding its members
// one by one. They are only ever read, so threads share them.
Json::Value shape(std::initializer_list<std::pair<const char*, Json::Value>> members) {
    Json::Value value(Json::objectValue);
    member(value, JsonKey::code()) = kSuccess;
    for (const auto& [name, initial] : members) {
        member(value, name) = initial;
    }
    return value;
}

const Json::Value& failureShape() {
    static const Json::Value value = shape({{JsonKey::errorMessage(), ""}});
    return value;
}

const Json::Value& successShape() {
    static const Json::Value value = shape({{JsonKey::data(), {}}});
    return value;
}

const Json::Value& answerShape() {
    static const Json::Value value = shape({{JsonKey::data(), ""}, {JsonKey::errorMessage(), ""}});
    return value;
}

}  // namespace

Response::Response(int code) : value_(answerShape()) {
    if (code != kSuccess) {
        member(value_, JsonKey::code()) = code;
    }
}

Response::Response(int code, const std::string& message) : value_(makeErrorValue(message, code)) {}

void Response::setData(Json::Value data) {
    set(JsonKey::data(), std::move(data));
}

void Response::set(const char* name, Json::Value value) {
    member(value_, name) = std::move(value);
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
    Response response(kSuccess);
    response.setData(std::move(data));
    return response;
}

Json::Value makeErrorValue(const std::string& message, int code) {
    Json::Value value = failureShape();
    if (code != kSuccess) {
        member(value, JsonKey::code()) = code;
    }
    if (!message.empty()) {
        member(value, JsonKey::errorMessage()) = message;
    }
    return value;
}

Json::Value makeSuccessValue(Json::Value data) {
    Json::Value value = successShape();
    member(value, JsonKey::data()).swap(data);
    return value;
}

void Response::carry(std::shared_ptr<void> share, std::size_t bytes) {
    carried_ = std::move(share);
    carriedBytes_ = bytes;
}

}  // namespace handler
