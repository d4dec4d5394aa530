#pragma once

#include "agent/modules/command_module.h"
#include "agent/modules/toolkit/toolkit_object.h"

namespace jxmodule {

/// The module "QMToolkit": signs, verifies, encrypts, envelopes and hashes for pages. Its table
/// maps each command to its handler; a refusal of the component is answered here, once, inside a
/// response of code 0.
class QMToolkitModule final : public CommandModule<jxobject::QMToolkitObject> {
public:
    QMToolkitModule();

protected:
    handler::Response run(const Command<jxobject::QMToolkitObject>& command,
                          const handler::Request& request) override;
};

}  // namespace jxmodule
