#pragma once

#include "agent/modules/command_module.h"
#include "agent/modules/toolkit/toolkit_object.h"

namespace jxmodule {

/// The module "QMToolkit": signs, verifies, encrypts, envelopes and hashes for pages. Its table
/// maps each command to its handler.
class QMToolkitModule final : public CommandModule<jxobject::QMToolkitObject> {
public:
    QMToolkitModule();
};

}  // namespace jxmodule
