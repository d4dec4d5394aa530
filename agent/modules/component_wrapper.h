#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "agent/core/call_log.h"
#include "agent/core/log.h"
#include "common/strings.h"
#include "common/trace_log.h"
#include "platform/component.h"

namespace jxobject {

/// Arguments of a call by their places, counted from 0: one bit each.
using Places = unsigned;

constexpr Places places(std::same_as<int> auto... place) {
    return (Places{} | ... | (Places{1} << place));
}

/// What a call's product is to the log.
enum class Product {
    Plain,
    /// Shown only as its mask: the call's text, or the product that the next fetch hands over.
    Secret,
    /// Hands over the product of the call before, masked when that was a secret.
    Fetch,
    /// The text of the last failure: it hands over no product, and shows as it is.
    Failure,
};

namespace detail {

template <typename Method>
struct MethodShape;

template <typename Interface, typename... Parameters>
struct MethodShape<platform::HResult (Interface::*)(Parameters...)> {
    using Last = std::tuple_element_t<sizeof...(Parameters), std::tuple<void, Parameters...>>;
    /// The last parameter receives the result, unless the method only answers with its HRESULT.
    static constexpr bool kHasResult =
        std::is_pointer_v<Last> && !std::is_const_v<std::remove_pointer_t<Last>>;
    static constexpr std::size_t kInputs = sizeof...(Parameters) - (kHasResult ? 1 : 0);
    using Result = std::conditional_t<kHasResult, std::remove_pointer_t<Last>, platform::HResult>;

    template <std::size_t... Place>
    static auto ruleOf(std::index_sequence<Place...>)
        -> Places (*)(std::tuple_element_t<Place, std::tuple<Parameters...>>...);
    /// Which of the arguments, given their values as the component takes them, show as masks.
    using MaskRule = decltype(ruleOf(std::make_index_sequence<kInputs>()));
};

}  // namespace detail

/// One row of a component's table of logged calls: the method's name in the log, the arguments
/// shown as their masks (always, or as a rule decides from the values), the arguments left out of
/// the log, and what its product is.
template <auto Method>
struct LoggedCall {
    using Shape = detail::MethodShape<decltype(Method)>;

    const char* name;
    Places masked = 0;
    Product product = Product::Plain;
    Places untraced = 0;
    typename Shape::MaskRule maskedBy = nullptr;
};

/// The base of a component's wrapper: it owns the reference, and makes and logs the calls that its
/// table `Calls` lists. A call that fails as a call throws platform::ComError; a result other than
/// 0 is the caller's business.
template <typename Interface, const auto& Calls>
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

    /// Calls `Method` with the component's arguments in the component's order, logged as its row
    /// of the table says, and returns its result: the status, number or text that its last
    /// parameter receives, or the status of a method that has no result.
    template <auto Method>
    auto call(const auto&... arguments) const {
        constexpr const LoggedCall<Method>& row = std::get<LoggedCall<Method>>(Calls);
        using Shape = typename LoggedCall<Method>::Shape;
        static_assert(sizeof...(arguments) == Shape::kInputs);
        const bool maskProduct = row.product == Product::Fetch
                                     ? std::exchange(secretPending(), false)
                                     : row.product == Product::Secret;
        if constexpr (row.product == Product::Failure) {
            secretPending() = false;
        }
        const bool traced = logEntry(row, arguments...);
        typename Shape::Result result{};
        const platform::HResult status = [&] {
            if constexpr (Shape::kHasResult) {
                return (*component_.*Method)(passed(arguments)..., &result);
            } else {
                return (*component_.*Method)(passed(arguments)...);
            }
        }();
        platform::throwIfFailed(status);
        if constexpr (!Shape::kHasResult) {
            result = status;
        }
        if constexpr (std::is_integral_v<typename Shape::Result>) {
            logResult(row.name, result);
        } else if (traced && maskProduct) {
            logResult(row.name, Util::String::Mask(result));
        } else if (traced) {
            logResult(row.name, result);
        }
        if constexpr (row.product != Product::Fetch && row.product != Product::Failure) {
            secretPending() = row.product == Product::Secret;
        }
        return result;
    }

protected:
    /// The log names each call as a method of the class `name` in this namespace.
    ComponentWrapper(const std::string& name, const char* classId)
        : name_(name), prefix_("jxobject::" + name + "::"), classId_(classId) {
        TraceLog(prefix_, name_) << "Create";
    }

    ~ComponentWrapper() { TraceLog(prefix_, "~", name_) << "Delete"; }

private:
    /// A text in whichever of the two forms the interface takes.
    struct PassedText {
        const char* text;
        std::size_t size;

        operator const char*() const { return text; }
        operator std::string_view() const { return {text, size}; }
    };

    static PassedText passed(const std::string& text) { return {text.c_str(), text.size()}; }
    static PassedText passed(const char* text) {
        return {text, std::char_traits<char>::length(text)};
    }
    /// Only for a method that takes a view: the text need not end in NUL.
    static std::string_view passed(std::string_view text) { return text; }
    static int32_t passed(int32_t number) { return number; }
    /// A flag travels as 1 or 0, and the log shows it as "true" or "false".
    static int32_t passed(bool flag) { return flag ? 1 : 0; }
    template <typename Enumerator>
        requires std::is_enum_v<Enumerator>
    static int32_t passed(Enumerator number) {
        return static_cast<int32_t>(number);
    }

    /// Whether the product of the last call on this thread may not reach the log. Each thread
    /// fetches its product right after its call, so the note needs no lock.
    static bool& secretPending() {
        thread_local bool secret = false;
        return secret;
    }

    /// False when the log takes at most errors. Every record reads the level from its file, so a
    /// list of documents gains much from asking once for each call.
    template <auto Method>
    bool logEntry(const LoggedCall<Method>& row, const auto&... arguments) const {
        if (Util::Log::GetLogLevel() < static_cast<int>(LogLevel::Info)) {
            return false;
        }
        const std::string function = prefix_ + row.name;
        LogRecord(LogLevel::Info, function) << "";
        if (LogRecord record(LogLevel::Debug, function); record) {
            const Places masked =
                row.masked | (row.maskedBy ? row.maskedBy(passed(arguments)...) : 0);
            jxLogParam parameters;
            listAll(parameters, masked, row.untraced,
                    std::index_sequence_for<decltype(arguments)...>(), arguments...);
            record << parameters.toString();
        }
        return true;
    }

    template <std::size_t... Place>
    static void listAll(jxLogParam& log, Places masked, Places untraced,
                        std::index_sequence<Place...>, const auto&... arguments) {
        (list(log, arguments, (masked >> Place & 1U) != 0, (untraced >> Place & 1U) != 0), ...);
    }

    static void list(jxLogParam& log, const auto& argument, bool masked, bool untraced) {
        if (untraced) {
            return;
        }
        if constexpr (std::is_enum_v<std::remove_cvref_t<decltype(argument)>>) {
            log << passed(argument);
        } else if constexpr (std::is_convertible_v<decltype(argument), std::string_view>) {
            log << (masked ? Util::String::Mask(argument) : std::string_view(argument));
        } else {
            log << argument;
        }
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
