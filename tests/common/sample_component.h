#pragma once

#include "platform/component.h"

namespace test {

inline constexpr const char* kSampleClass = "{0A1B2C3D-0000-4000-8000-00000000000A}";

struct ISample : platform::IUnknown {
    static constexpr const char* kId = "{0A1B2C3D-0000-4000-8000-00000000000B}";

    virtual platform::HResult Letter(std::int32_t index, std::string* letter) = 0;

protected:
    ~ISample() = default;
};

}  // namespace test
