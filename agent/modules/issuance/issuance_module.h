#pragma once

#include "agent/modules/command_module.h"
#include "agent/modules/issuance/issuance_object.h"

namespace jxmodule {

/// The module "AxQMClientX": the life cycle of a subscriber's certificates. All of its commands are
/// queued, and those of different pages take turns.
class AxQMClientXModule final : public CommandModule<jxobject::AxQMClientXObject> {
public:
    AxQMClientXModule();

private:
    handler::Response run(const Command<jxobject::AxQMClientXObject>& command,
                          const handler::Request& request) override;
};

}  // namespace jxmodule
