// The agent's JSON answer, its result codes, and the plain results that commands put inside it.
#pragma once

#include <json/value.h>

#include <memory>
#include <string>

namespace JsonKey {

constexpr const char* code() {
    return "code";
}
constexpr const char* errorMessage() {
    return "errorMessage";
}
constexpr const char* data() {
    return "data";
}
constexpr const char* rid() {
    return "rid";
}
constexpr const char* options() {
    return "options";
}

}  // namespace JsonKey

namespace handler {

enum ResultCode : int {
    kSuccess = 0,
    kNoHandler = 1,
    kQueued = 2,
    kInvalidParameter = 3,
    kHandlerException = 4,
    kModuleFailure = 5,
    kChannelFailure = 7,
};

class Response {
public:
    /// With an empty message and "" as "data".
    explicit Response(int code = kSuccess);
    /// Without "data".
    Response(int code, const std::string& message);

    void setData(Json::Value data);
    /// `name` is a literal, which the answer keeps as it is.
    void set(const char* name, Json::Value value);

    [[nodiscard]] const Json::Value& getValue() const { return value_; }
    [[nodiscard]] const Json::Value& getDataValue() const;

    [[nodiscard]] bool isSuccess() const;
    /// False when "data" is null or an object whose own "code" is not 0.
    [[nodiscard]] bool isDataSuccess() const;

    /// Compact JSON in CP949.
    [[nodiscard]] std::string toString() const;

    /// Bytes of the memory budget that the answer's data holds, handed on to its reply.
    void carry(std::shared_ptr<void> share, std::size_t bytes);
    [[nodiscard]] const std::shared_ptr<void>& carried() const { return carried_; }
    [[nodiscard]] std::size_t carriedBytes() const { return carriedBytes_; }

private:
    Json::Value value_;
    std::shared_ptr<void> carried_;
    std::size_t carriedBytes_ = 0;
};

Response makeErrorResponse(const std::string& message, int code);
Response makeSuccessResponse(Json::Value data);

/// {"code": code, "errorMessage": message}
Json::Value makeErrorValue(const std::string& message, int code);
/// {"code": 0, "data": data}
Json::Value makeSuccessValue(Json::Value data);

}  // namespace handler
