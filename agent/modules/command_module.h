#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>

#include "agent/core/memory_budget.h"
#include "agent/core/module.h"
#include "agent/modules/object_base.h"
#include "common/strings.h"
#include "common/trace_log.h"
#include "platform/code_page.h"

namespace jxmodule {

/// Quick commands are commands at once whose work is bounded by their request's small data.
enum class Run { AtOnce, Queued, Quick };

/// The data up to which a quick command runs on the serving thread: about as long to work on as
/// handing it over and back would take.
inline constexpr std::size_t kQuickDataBytes = 16U << 10;

/// One row of a module's command table.
template <typename Object>
struct Command {
    std::string_view name;
    Run run;
    handler::Response (*handle)(Object& object, const handler::Request& request);
};

/// A module that is a table of commands over one command object. "getResult" is always there. A
/// handler's refusal is answered here, once, inside a response of code 0.
template <typename Object>
class CommandModule : public Module {
public:
    bool create() override { return object_.recreate(); }
    bool isCreated() override { return object_.isCreated(true); }

    bool isExistCmd(const std::string& cmd) const override {
        if (cmd == kGetResult || find(cmd)) {
            return true;
        }
        TraceLog("jxmodule::CommandModule::isExistCmd") << "Not support cmd : " << cmd;
        return false;
    }

    bool isAsyncCmd(const std::string& cmd) const override {
        return std::ranges::any_of(commands_, [&](const Command<Object>& command) {
            return command.run == Run::Queued && Util::String::EqualsNoCase(command.name, cmd);
        });
    }

    bool isQuickCmd(const handler::Request& request) const override {
        const auto* command = find(request.getCmd());
        return command && command->run == Run::Quick &&
               agent::approximateSize(request.getData()) <= kQuickDataBytes;
    }

    handler::Response execCmd(const handler::Request& request) override {
        const std::string& cmd = request.getCmd();
        if (cmd == kGetResult) {
            return getResult(request);
        }
        const auto* command = find(cmd);
        if (!command) {
            return handler::Response(handler::kNoHandler, "함수 포인터가 없음 : "_ko + cmd);
        }
        try {
            return run(*command, request);
        } catch (const jxobject::CommandRefusal& refusal) {
            return handler::makeSuccessResponse(refusal.answer());
        }
    }

protected:
    /// A component that cannot be created now is tried again before each command.
    explicit CommandModule(std::span<const Command<Object>> commands) : commands_(commands) {
        object_.recreate();
    }

    /// The place for what a module does around every command but "getResult".
    virtual handler::Response run(const Command<Object>& command, const handler::Request& request) {
        return command.handle(object_, request);
    }

private:
    static constexpr std::string_view kGetResult = "getResult";

    const Command<Object>* find(std::string_view name) const {
        const auto found = std::ranges::find(commands_, name, &Command<Object>::name);
        return found != commands_.end() ? &*found : nullptr;
    }

    std::span<const Command<Object>> commands_;
    Object object_;
};

}  // namespace jxmodule
