// Components: reference-counted objects that live in shared libraries and are created by class id.
// This is the caller's side; component_server.h is the library's.
//
// An interface is an abstract class below IUnknown with a constant `kId`. Its methods throw nothing
// and return an HResult; results come back through the last argument. Texts are CP949.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

/// The status of a call itself, apart from what the method reports. Negative values are failures.
using HResult = std::int32_t;

inline constexpr HResult kOk = 0;
inline constexpr HResult kFalse = 1;
inline constexpr auto kNotImplemented = static_cast<HResult>(0x80004001);
inline constexpr auto kNoInterface = static_cast<HResult>(0x80004002);
inline constexpr auto kUnspecifiedFailure = static_cast<HResult>(0x80004005);
inline constexpr auto kClassNotAvailable = static_cast<HResult>(0x80040111);
inline constexpr auto kClassNotRegistered = static_cast<HResult>(0x80040154);
inline constexpr auto kLibraryNotLoaded = static_cast<HResult>(0x800401F8);
inline constexpr auto kOutOfMemory = static_cast<HResult>(0x8007000E);
inline constexpr auto kInvalidArgument = static_cast<HResult>(0x80070057);

/// The classes of this suite. They are found in the installation without being registered.
namespace class_id {
inline constexpr const char* kIssuanceControl = "{3855689D-C7DE-4E58-861C-A6624AD58442}";
inline constexpr const char* kRelayControl = "{A06210EF-DEBF-4E4F-A1EB-AD0E1E463184}";
inline constexpr const char* kInstallerControl = "{1CEB15C5-CEE7-4424-94E2-60B2FFC68849}";
inline constexpr const char* kCertificateServer = "{C0B3D9E4-C9E6-450C-8BAD-5768910EB8D1}";
inline constexpr const char* kToolkit = "{55D9860A-AB9C-44A1-BB74-75AF7F805333}";
inline constexpr const char* kXmlToolkit = "{BBC1A21F-05A2-44ED-B67E-E7C762F0BE23}";
}  // namespace class_id

/// The registry key below which classes are registered, for a user or for the machine.
inline constexpr const char* kClassesKey = "Software\\Classes";

class IUnknown {
public:
    static constexpr const char* kId = "{00000000-0000-0000-C000-000000000046}";

    /// On success `*object` is the interface and holds a new reference; otherwise it is null.
    virtual HResult QueryInterface(const char* interfaceId, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
    static constexpr const char* kId = "{00000001-0000-0000-C000-000000000046}";

    virtual HResult CreateInstance(const char* interfaceId, void** object) = 0;

protected:
    ~IClassFactory() = default;
};

struct ReleaseComponent {
    void operator()(IUnknown* object) const { object->Release(); }
};

/// Owns one reference to a component.
template <typename Interface>
using ComPtr = std::unique_ptr<Interface, ReleaseComponent>;

/// A failed call. It is no std::exception, because command handlers answer those themselves and
/// must let this one pass.
class ComError {
public:
    explicit ComError(HResult status) : status_(status) {}

    [[nodiscard]] HResult status() const { return status_; }
    [[nodiscard]] std::string message() const;

private:
    HResult status_;
};

inline void throwIfFailed(HResult status) {
    if (status < 0) {
        throw ComError(status);
    }
}

/// Compares class or interface ids, whose letter case means nothing.
bool isSameId(std::string_view left, std::string_view right);

/// The default value of "CLSID\<class id>\<serverKey>" among the user's classes, else the
/// machine's, with
/// "%NAME%" expanded and quotes removed. Empty when there is none.
std::string registeredServer(std::string_view classId, std::string_view serverKey);

/// The library that serves a class: the registered one, else the installation's own, else empty.
std::string componentLibrary(std::string_view classId);

/// Loads the class's library, which then stays loaded, and creates an object.
HResult createInstance(const char* classId, const char* interfaceId, void** object);

/// Empty when the object cannot be created.
template <typename Interface>
ComPtr<Interface> createComponent(const char* classId) {
    void* object = nullptr;
    createInstance(classId, Interface::kId, &object);
    return ComPtr<Interface>(static_cast<Interface*>(object));
}

}  // namespace platform
