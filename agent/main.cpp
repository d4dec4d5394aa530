#include "agent/core/server_app.h"

int main(int argc, char** argv) {
    // One entry for each command module: jxmodule::moduleClass<Class>("name that pages use").
    jxmodule::ModuleCatalog modules = {};
    return agent::CJXQMServerApp(std::move(modules)).run({argv, argv + argc});
}
