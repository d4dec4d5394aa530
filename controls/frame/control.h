/*
 * Lets a host call a control's methods by id with loosely typed values. Control finds the id among
 * its TypeInfo's rows; the row's function, made by method(), enters detail::invoke(), which builds
 * one Argument per parameter, calls the member function and copies an outgoing value back. A value
 * that can't be converted throws, and Control::Invoke() turns that into a status, so the detail
 * functions must run beneath it. The TypeInfo is held by reference and must outlive the control.
 */
#pragma once

#include <algorithm>
#include <charconv>
#include <optional>
#include <tuple>
#include <type_traits>

#include "controls/frame/dispatch.h"
#include "platform/code_page.h"
#include "platform/component_server.h"

// What the three controls share: IUnknown, and IDispatch from a table of their methods.
namespace controls {

/// A text setting that tells "never set" from "empty", as the interfaces do with null.
class NullableText {
public:
    NullableText(const char* text = nullptr)
        : text_(text ? std::optional<std::string>(text) : std::nullopt) {}

    operator const char*() const { return text_ ? text_->c_str() : nullptr; }

private:
    std::optional<std::string> text_;
};

namespace detail {

/// One argument of a scripted call, held in the form that the method's parameter takes.
template <typename Parameter>
struct Argument;

template <>
struct Argument<const char*> {
    explicit Argument(const Variant& given) {
        if (const auto* number = std::get_if<int32_t>(&given)) {
            // NullableText copies the characters, so the temporary string may die at the end of
            // this statement.
            text = std::to_string(*number).c_str();
        } else if (const auto* string = std::get_if<std::string>(&given)) {
            text = string->c_str();
        }
    }

    const char* pass() const { return text; }

    NullableText text;
};

template <>
struct Argument<int32_t> {
    explicit Argument(const Variant& given) {
        if (const auto* value = std::get_if<int32_t>(&given)) {
            number = *value;
        } else if (const auto* text = std::get_if<std::string>(&given)) {
            const auto parsed = std::from_chars(text->data(), text->data() + text->size(), number);
            // from_chars() stops at the first character it can't use: "12" ends on the string's
            // terminator and passes, while "12x" stops at the x and is refused. An empty text, a
            // leading space or a number beyond 32 bits sets ec.
            if (parsed.ec != std::errc() || *parsed.ptr != '\0') {
                throw platform::ComError(kTypeMismatch);
            }
        }
    }

    int32_t pass() const { return number; }

    // Stays 0 when the script passes null.
    int32_t number = 0;
};

// An outgoing parameter: the method writes into value, which must stay in place from pass() until
// collectResult().
template <typename Result>
struct Argument<Result*> {
    explicit Argument(const Variant&) {}

    Result* pass() { return &value; }

    Result value{};
};

template <typename Parameter>
constexpr bool kIsResult = std::is_pointer_v<Parameter> && !std::is_same_v<Parameter, const char*>;

template <typename Parameter>
void collectResult(const Argument<Parameter>& argument, Variant& result) {
    if constexpr (kIsResult<Parameter>) {
        result = argument.value;
    }
}

template <typename Interface, typename... Parameters>
HResult invoke(HResult (Interface::*method)(Parameters...), IDispatch& object,
               std::span<const Variant> given, Variant& result) {
    if (given.size() != (size_t{!kIsResult<Parameters>} + ...)) {
        return kBadParameterCount;
    }
    size_t next = 0;
    // Runs once per parameter, outgoing ones included, so these must come after all incoming ones.
    // With (const char*, int32_t*) and one given value, the second call finds next at 1 and yields
    // null, which Argument ignores.
    const auto take = [&] { return next < given.size() ? given[next++] : Variant(); };
    // Braces, because they evaluate from left to right.
    std::tuple<Argument<Parameters>...> arguments{Argument<Parameters>(take())...};
    return std::apply(
        [&](auto&... argument) {
            // Outgoing values are copied even when the method reports failure; with several, the
            // last one remains.
            const HResult status = (static_cast<Interface&>(object).*method)(argument.pass()...);
            (collectResult(argument, result), ...);
            return status;
        },
        arguments);
}

}  // namespace detail

/// A row of a control's method table.
template <auto member>
constexpr MethodInfo method(int32_t id, const char* name) {
    return {id, name, [](IDispatch& object, std::span<const Variant> arguments, Variant& result) {
                return detail::invoke(member, object, arguments, result);
            }};
}

template <typename Interface>
class Control : public platform::Component<Interface> {
public:
    HResult QueryInterface(const char* interfaceId, void** object) override {
        // Component is asked for Interface's own id instead, since Interface is itself an
        // IDispatch.
        const bool isDispatch = platform::isSameId(interfaceId, IDispatch::kId);
        return platform::Component<Interface>::QueryInterface(
            isDispatch ? Interface::kId : interfaceId, object);
    }

    HResult GetTypeInfoCount(uint32_t* count) override {
        *count = 1;
        return platform::kOk;
    }

    HResult GetTypeInfo(const TypeInfo** info) override {
        *info = &type_;
        return platform::kOk;
    }

    HResult GetIDsOfNames(const char* name, int32_t* id) override {
        const auto found = std::ranges::find_if(type_.methods, [&](const MethodInfo& method) {
            return platform::equalsIgnoringCase(method.name, name);
        });
        *id = found != type_.methods.end() ? found->id : -1;
        return found != type_.methods.end() ? platform::kOk : kUnknownName;
    }

    HResult Invoke(int32_t id, std::span<const Variant> arguments, Variant* result) override {
        const auto found = std::ranges::find(type_.methods, id, &MethodInfo::id);
        *result = {};
        if (found == type_.methods.end()) {
            return kMemberNotFound;
        }
        // status is what the method returned, conversion whether the call ended without an
        // exception. When an argument is refused, status still reads kOk, so conversion has to be
        // checked first.
        HResult status = platform::kOk;
        const HResult conversion =
            platform::guardedCall([&] { status = found->invoke(*this, arguments, *result); });
        return conversion < 0 ? conversion : status;
    }

protected:
    explicit Control(const TypeInfo& type) : type_(type) {}

private:
    const TypeInfo& type_;
};

}  // namespace controls
