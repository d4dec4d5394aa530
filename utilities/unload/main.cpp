// jxQMUtil /unload [/silent]
// jxQMUtil /name <service> /cmd stop|delete|start
//
// Ends the running copies of the main program, asking first unless "/silent" is given, or starts,
// stops or removes a service. The exit code is 0 on success and 1 on failure or cancel.

#include <QCoreApplication>
#include <iostream>

#include "common/command_line.h"
#include "common/service_control.h"
#include "common/strings.h"
#include "platform/gui_thread.h"
#include "utilities/unload/agent_processes.h"
#include "utilities/unload/unload_dialog.h"

namespace {

int unloadAgents(const Util::CmdLine& line) {
    if (line.Has("/silent")) {
        return unload::endAgents(unload::runningAgents()) ? 0 : 1;
    }
    if (unload::runningAgents().empty()) {
        return 0;
    }
    const auto application = platform::createApplication();
    if (!platform::canShowWindows()) {
        std::cerr << "jxQM runs, and without a display nobody can be asked to end it\n";
        return 1;
    }
    unload::CUnloadDlg dialog;
    // Everything may have ended since the first look.
    if (!dialog.hasRows()) {
        return 0;
    }
    return dialog.exec() == QDialog::Accepted ? 0 : 1;
}

int controlService(const Util::CmdLine& line) {
    const std::string name = line.GetValueOrEmpty("/name");
    const std::string command = line.GetValueOrEmpty("/cmd");
    if (name.empty() || command.empty()) {
        std::cerr << "Usage: jxQMUtil /unload [/silent] | /name <service> /cmd stop|delete|start\n";
        return 1;
    }
    const SCManager manager;
    using Operation = bool (*)(const SCManager&, const std::string&);
    const std::pair<const char*, Operation> operations[] = {
        {"stop", ServiceUtil::Stop},
        {"delete", ServiceUtil::Delete},
        {"start", ServiceUtil::Start},
    };
    for (const auto& [operation, run] : operations) {
        if (Util::String::EqualsNoCase(command, operation)) {
            return run(manager, name) ? 0 : 1;
        }
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const auto line = Util::CmdLine::Parse({argv, argv + argc});
    return line.Has("/unload") ? unloadAgents(line) : controlService(line);
}
