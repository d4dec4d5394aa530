// jxQMSvc [/i | /u | /exec <program>]
//
// Without a switch this is the process manager service itself, run in the foreground by systemd
// until SIGTERM. "/i" installs its unit and enables it, "/u" stops and removes it. "/exec" is the
// launcher that the service starts as the logged-on user: it becomes the program named.

#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <csignal>
#include <iostream>

#include "common/command_line.h"
#include "common/sc_manager.h"
#include "common/service_control.h"
#include "common/trace_log.h"
#include "platform/paths.h"
#include "service/keeper.h"
#include "service/service_unit.h"

namespace {

int launch(const std::string& program) {
    if (!program.empty()) {
        const std::string file = platform::nativePath(program);
        char* const arguments[] = {const_cast<char*>(file.c_str()), nullptr};
        execv(file.c_str(), arguments);
    }
    return 0;
}

int install(const SCManager& manager) {
    if (const auto error = ServiceUtil::Create(manager)) {
        TraceLog("main") << "jxQM Monitor Service Install Faile : " << error.value();
        std::cerr << "jxQMSvc cannot be installed: " << error.message() << '\n';
        return error.value();
    }
    TraceLog("main") << "jxQM Monitor Service Installed";
    return 0;
}

int uninstall(const SCManager& manager) {
    if (!ServiceUtil::Delete(manager, SCManager::kProcessManagerService)) {
        TraceLog("main") << "jxQM Monitor Service Uninstall Faile : " << ENOENT;
        std::cerr << "jxQMSvc is not installed\n";
        return ENOENT;
    }
    TraceLog("main") << "jxQM Monitor Service Uninstalled";
    return 0;
}

int serve() {
    // Only root can start programs as the user at the machine.
    if (geteuid() != 0) {
        TraceLog("main") << "jxQM Monitor Service Start Fail : " << EPERM;
        std::cerr << "jxQMSvc runs as a service, as root\n";
        return 1;
    }
    // Blocked before any thread starts, so that only the keeper loop sees them.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    sd_notify(0, "READY=1");
    _doMainLoop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto line = Util::CmdLine::Parse({argv, argv + argc});
    if (line.Has("/exec")) {
        return launch(line.GetValueOrEmpty("/exec"));
    }
    const SCManager manager;
    if (line.Has("/i")) {
        return install(manager);
    }
    if (line.Has("/u")) {
        return uninstall(manager);
    }
    return serve();
}
