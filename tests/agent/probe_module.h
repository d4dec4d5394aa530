#pragma once

#include <functional>
#include <map>

#include "agent/core/module.h"

namespace test {

/// A command module that needs no component. Commands whose names start with "queued" are queued,
/// and those that start with "quick" are quick.
class ProbeModule : public jxmodule::Module {
public:
    using Command = std::function<handler::Response(const handler::Request&)>;

    ProbeModule();
    ~ProbeModule() override { clearProcessThread(); }

    bool create() override { return hasComponent; }
    bool isCreated() override { return hasComponent; }
    bool isExistCmd(const std::string& cmd) const override { return commands.contains(cmd); }
    bool isAsyncCmd(const std::string& cmd) const override { return cmd.starts_with("queued"); }
    bool isQuickCmd(const handler::Request& request) const override {
        return request.getCmd().starts_with("quick");
    }
    handler::Response execCmd(const handler::Request& request) override;

    bool hasComponent = true;
    std::map<std::string, Command> commands;

private:
    int count_ = 0;
};

}  // namespace test
