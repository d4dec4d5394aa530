#pragma once

#include <string>
#include <tuple>
#include <type_traits>

#include "agent/core/call_log.h"
#include "agent/core/log.h"
#include "common/strings.h"
#include "common/trace_log.h"
#include "platform/component.h"

namespace jxobject {

/// A text argument that the log shows only as its mask.
struct Masked {
    const std::string& text;
};

/// A number argument that the log leaves out.
struct Untraced {
    int32_t number;
};

/// The base of a component's wrapper: it owns the reference, and makes and logs the calls. A call
/// that fails as a call throws platform::ComError; a result other than 0 is the caller's business.
template <typename Interface>
class ComponentWrapper {
public:
    ComponentWrapper(const ComponentWrapper&) = delete;
    ComponentWrapper& operator=(const ComponentWrapper&) = delete;

    bool exists() const { return component_ != nullptr; }

    /// Releases the component, if any, and creates a new one.
    bool create() {
        component_.reset();
        component_ = platform::createComponent<Interface>(classId_);
        return exists();
    }

protected:
    /// The log names each call as a method of the class `name` in this namespace.
    ComponentWrapper(const std::string& name, const char* classId)
        : name_(name), prefix_("jxobject::" + name + "::"), classId_(classId) {
        TraceLog(prefix_, name_) << "Create";
    }

    ~ComponentWrapper() { TraceLog(prefix_, "~", name_) << "Delete"; }

    /// Calls a method whose last parameter receives its result, and returns that.
    template <typename... Parameters>
    auto call(const char* name, platform::HResult (Interface::*method)(Parameters...),
              const auto&... arguments) const {
        using Last = std::tuple_element_t<sizeof...(Parameters) - 1, std::tuple<Parameters...>>;
        std::remove_pointer_t<Last> result{};
        const bool traced = logEntry(name, arguments...);
        invoke(method, std::tuple(&result), arguments...);
        if (traced || std::is_integral_v<decltype(result)>) {
            logResult(name, result);
        }
        return result;
    }

    /// call() for a text that must not reach the log.
    std::string callForSecret(const char* name, auto method, const auto&... arguments) const {
        std::string secret;
        logEntry(name, arguments...);
        invoke(method, std::tuple(&secret), arguments...);
        logResult(name, Util::String::Mask(secret));
        return secret;
    }

    /// Calls a method without a result, and returns the status of the call.
    platform::HResult callForStatus(const char* name, auto method, const auto&... arguments) const {
        logEntry(name, arguments...);
        const platform::HResult status = invoke(method, std::tuple(), arguments...);
        logResult(name, status);
        return status;
    }

private:
    /// A text in whichever of the two forms the interface takes.
    struct PassedText {
        const std::string& text;

        operator const char*() const { return text.c_str(); }
        operator std::string_view() const { return text; }
    };

    static PassedText passed(const std::string& text) { return {text}; }
    /// Only for a method that takes a view: the text need not end in NUL.
    static std::string_view passed(std::string_view text) { return text; }
    static PassedText passed(Masked secret) { return {secret.text}; }
    static int32_t passed(Untraced argument) { return argument.number; }
    static int32_t passed(int32_t number) { return number; }
    /// A flag travels as 1 or 0, and the log shows it as "true" or "false".
    static int32_t passed(bool flag) { return flag ? 1 : 0; }

    static void list(jxLogParam& log, const auto& argument) { log << argument; }
    static void list(jxLogParam& log, Masked secret) { log << Util::String::Mask(secret.text); }
    static void list(jxLogParam&, Untraced) {}

    /// False when the log takes at most errors. Every record reads the level from its file, so a
    /// list of documents gains much from asking once for each call.
    bool logEntry(const char* name, const auto&... arguments) const {
        if (Util::Log::GetLogLevel() < static_cast<int>(LogLevel::Info)) {
            return false;
        }
        const std::string function = prefix_ + name;
        LogRecord(LogLevel::Info, function) << "";
        if (LogRecord record(LogLevel::Debug, function); record) {
            jxLogParam parameters;
            (list(parameters, arguments), ...);
            record << parameters.toString();
        }
        return true;
    }

    platform::HResult invoke(auto method, auto results, const auto&... arguments) const {
        const platform::HResult status = std::apply(
            [&](auto... result) { return (*component_.*method)(passed(arguments)..., result...); },
            results);
        platform::throwIfFailed(status);
        return status;
    }

    void logResult(const char* name, int32_t number) const {
        if (number != 0) {
            LogRecord(LogLevel::Error, prefix_ + name) << (jxLogRet() << number).toString();
        }
    }

    void logResult(const char* name, const std::string& text) const {
        if (LogRecord record(LogLevel::Debug, prefix_ + name); record) {
            record << (jxLogRet() << text).toString();
        }
    }

    std::string name_;
    std::string prefix_;
    const char* classId_;
    platform::ComPtr<Interface> component_;
};

}  // namespace jxobject
