#include "tests/common/sample_component.h"

#include "platform/component_server.h"

namespace {

struct Sample final : platform::Component<test::ISample> {
    platform::HResult Letter(std::int32_t index, std::string* letter) override {
        return platform::guardedCall([&] { *letter = std::string("abc").at(index); });
    }
};

}  // namespace

#pragma GCC visibility push(default)
extern "C" {

platform::HResult DllGetClassObject(const char* classId, const char* interfaceId, void** object) {
    return platform::getClassObject<Sample>(test::kSampleClass, classId, interfaceId, object);
}

platform::HResult DllCanUnloadNow() {
    return platform::canUnloadNow();
}
}
#pragma GCC visibility pop
