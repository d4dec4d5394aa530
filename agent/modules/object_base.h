#pragma once

#include <exception>
#include <string>
#include <utility>

#include "agent/core/response.h"

namespace jxobject {

/// A command object: it turns a command's parameters into calls of one component.
class ObjectBase {
public:
    virtual ~ObjectBase() = default;

    /// Whether the component exists; with `create`, after one more try.
    virtual bool isCreated(bool create) = 0;
};

/// A command object over a ComponentWrapper.
template <typename Wrapper>
class CommandObject : public ObjectBase {
public:
    bool isCreated(bool create) override {
        return wrapper_.exists() || (create && wrapper_.create());
    }

    bool recreate() { return wrapper_.create(); }

protected:
    Wrapper wrapper_;
};

/// A failure that the component reported, or a failed check, with the answer that tells the page:
/// {"code": c, "errorMessage": text}. The command module answers it inside a response of code 0.
class CommandRefusal final : public std::exception {
public:
    explicit CommandRefusal(Json::Value answer) : answer_(std::move(answer)) {}

    [[nodiscard]] const char* what() const noexcept override { return "toolkit refusal"; }
    [[nodiscard]] const Json::Value& answer() const { return answer_; }

private:
    Json::Value answer_;
};

/// The answer of a command that succeeded: {"code": 0, "data": data} inside a response of code 0.
inline handler::Response successAnswer(Json::Value data = "") {
    return handler::makeSuccessResponse(handler::makeSuccessValue(std::move(data)));
}

}  // namespace jxobject
