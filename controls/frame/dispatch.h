#pragma once

#include <span>
#include <string>
#include <variant>

#include "platform/component.h"

// Calls by name, for hosts that script a control and know nothing of its interface.
namespace controls {

using platform::HResult;

inline constexpr auto kMemberNotFound = static_cast<HResult>(0x80020003);
inline constexpr auto kTypeMismatch = static_cast<HResult>(0x80020005);
inline constexpr auto kUnknownName = static_cast<HResult>(0x80020006);
inline constexpr auto kBadParameterCount = static_cast<HResult>(0x8002000E);

/// A script's value: null, a number or a CP949 text.
using Variant = std::variant<std::monostate, int32_t, std::string>;

class IDispatch;

struct MethodInfo {
    int32_t id;
    const char* name;
    HResult (*invoke)(IDispatch& object, std::span<const Variant> arguments, Variant& result);
};

struct TypeInfo {
    const char* libraryName;
    const char* libraryId;
    /// Both help texts are UTF-8.
    const char* libraryHelp;
    const char* interfaceHelp;
    std::span<const MethodInfo> methods;
};

class IDispatch : public platform::IUnknown {
public:
    static constexpr const char* kId = "{00020400-0000-0000-C000-000000000046}";

    virtual HResult GetTypeInfoCount(uint32_t* count) = 0;
    virtual HResult GetTypeInfo(const TypeInfo** info) = 0;

    /// Names match in any case.
    virtual HResult GetIDsOfNames(const char* name, int32_t* id) = 0;

    /// Numbers and texts are converted to what the method takes. `result` receives its last,
    /// outgoing argument, or null when it has none.
    virtual HResult Invoke(int32_t id, std::span<const Variant> arguments, Variant* result) = 0;

protected:
    ~IDispatch() = default;
};

}  // namespace controls
