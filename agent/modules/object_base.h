#pragma once

#include <string>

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

/// The answer of a command that succeeded: {"code": 0, "data": data} inside a response of code 0.
inline handler::Response successAnswer(Json::Value data = "") {
    return handler::makeSuccessResponse(handler::makeSuccessValue(std::move(data)));
}

}  // namespace jxobject
