#pragma once

#include <vector>

#include "controls/frame/dispatch.h"

namespace test {

/// Drives a control by its methods' names, as a script would. A failed call throws ComError.
class ScriptHost {
public:
    explicit ScriptHost(const char* classId)
        : control_(platform::createComponent<controls::IDispatch>(classId)) {
        platform::throwIfFailed(control_ ? platform::kOk : platform::kClassNotAvailable);
    }

    int32_t idOf(const char* method) const {
        int32_t id = 0;
        platform::throwIfFailed(control_->GetIDsOfNames(method, &id));
        return id;
    }

    template <typename Result = int32_t>
    Result call(const char* method, const std::vector<controls::Variant>& arguments = {}) const {
        controls::Variant result;
        platform::throwIfFailed(control_->Invoke(idOf(method), arguments, &result));
        return std::get<Result>(result);
    }

private:
    platform::ComPtr<controls::IDispatch> control_;
};

}  // namespace test
