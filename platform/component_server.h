// What a library needs to serve a component. It derives its class from Component<Interface> and
// exports, with C linkage:
//
//   HResult DllGetClassObject(const char* classId, const char* interfaceId, void** object) {
//       return platform::getClassObject<Control>(kClassId, classId, interfaceId, object);
//   }
#pragma once

#include <atomic>
#include <new>

#include "platform/component.h"

namespace platform {

/// The number of this library's objects that are alive.
inline std::atomic<int> liveComponents{0};

/// Implements IUnknown for an object with one interface. A new object holds one reference.
template <typename Interface>
class Component : public Interface {
public:
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    HResult QueryInterface(const char* interfaceId, void** object) override {
        if (!isSameId(interfaceId, Interface::kId) && !isSameId(interfaceId, IUnknown::kId)) {
            *object = nullptr;
            return kNoInterface;
        }
        AddRef();
        *object = static_cast<Interface*>(this);
        return kOk;
    }

    std::uint32_t AddRef() override { return ++references_; }

    std::uint32_t Release() override {
        const std::uint32_t left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    Component() { ++liveComponents; }
    virtual ~Component() { --liveComponents; }

private:
    std::atomic<std::uint32_t> references_{1};
};

/// The status of the exception being handled, for a guard's catch block.
inline HResult caughtStatus() noexcept {
    try {
        throw;
    } catch (const ComError& error) {
        return error.status();
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (...) {
        return kUnspecifiedFailure;
    }
}

/// Runs the body of an interface method and turns what it throws into the method's status.
template <typename Body>
HResult guardedCall(Body&& body) noexcept {
    try {
        body();
        return kOk;
    } catch (...) {
        return caughtStatus();
    }
}

template <typename Object>
HResult createObject(const char* interfaceId, void** object) noexcept {
    *object = nullptr;
    return guardedCall([&] {
        const ComPtr<IUnknown> created(new Object);
        throwIfFailed(created->QueryInterface(interfaceId, object));
    });
}

template <typename Object>
class ClassFactory final : public Component<IClassFactory> {
public:
    HResult CreateInstance(const char* interfaceId, void** object) override {
        return createObject<Object>(interfaceId, object);
    }
};

/// The body of DllGetClassObject for a library whose one class is `Object`.
template <typename Object>
HResult getClassObject(const char* servedId, const char* classId, const char* interfaceId,
                       void** object) noexcept {
    if (!isSameId(classId, servedId)) {
        *object = nullptr;
        return kClassNotAvailable;
    }
    return createObject<ClassFactory<Object>>(interfaceId, object);
}

/// The body of DllCanUnloadNow.
inline HResult canUnloadNow() {
    return liveComponents == 0 ? kOk : kFalse;
}

}  // namespace platform
