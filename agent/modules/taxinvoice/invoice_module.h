#pragma once

#include "agent/modules/command_module.h"
#include "agent/modules/taxinvoice/invoice_object.h"

namespace jxmodule {

/// The module "QMXMLToolkit": builds, signs and verifies electronic tax invoices.
class QMXMLToolkitModule final : public CommandModule<jxobject::QMXMLToolkitObject> {
public:
    QMXMLToolkitModule();
};

}  // namespace jxmodule
