/*
 * Starts the agent with the catalog of its three modules and returns its exit status.
 */
#include "agent/core/server_app.h"
#include "agent/modules/issuance/issuance_module.h"
#include "agent/modules/taxinvoice/invoice_module.h"
#include "agent/modules/toolkit/toolkit_module.h"

int main(int argc, char** argv) {
    jxmodule::ModuleCatalog modules = {
        jxmodule::moduleClass<jxmodule::AxQMClientXModule>("AxQMClientX"),
        jxmodule::moduleClass<jxmodule::QMToolkitModule>("QMToolkit"),
        jxmodule::moduleClass<jxmodule::QMXMLToolkitModule>("QMXMLToolkit"),
    };
    // The span starts at argv[0], by convention the program's name, not at the first argument.
    return agent::CJXQMServerApp(std::move(modules)).run({argv, argv + argc});
}
