#include "agent/core/server_app.h"

#include <fcntl.h>
#include <sys/file.h>

#include <QCoreApplication>
#include <csignal>
#include <cstdlib>
#include <iostream>

#include "agent/core/main_frame.h"
#include "common/command_line.h"
#include "common/strings.h"
#include "platform/files.h"
#include "platform/gui_thread.h"
#include "platform/process.h"

namespace agent {
namespace {

constexpr const char* kInstanceName = "{D9CDFB66-DA1F-45ab-84E3-A2BB41622FB7}_jxqm_app";

/// A lock that the kernel releases however the process ends.
class SingleInstanceMutex {
public:
    /// False when another process of this user holds the name.
    bool Create(const char* name) {
        const platform::Path path = platform::runtimeFolder() / name;
        file_ = platform::Descriptor(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (file_ && flock(file_.get(), LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (const std::error_code error = platform::lastError();
            error != std::errc::operation_would_block) {
            throw std::system_error(error, "cannot lock " + path.string());
        }
        return false;
    }

private:
    platform::Descriptor file_;
};

bool waitParentProcessTerminate(pid_t parent) {
    constexpr int kLooks = 50;
    constexpr std::chrono::milliseconds kPause{100};
    for (int look = 0; look < kLooks; ++look) {
        if (!platform::isProcessRunning(parent)) {
            return true;
        }
        std::this_thread::sleep_for(kPause);
    }
    return false;
}

void enterDataFolder() {
    if (const auto root = platform::relocatedRoot()) {
        setenv("ZEVRA_HOME", root->c_str(), 1);  // A relative one would move with us.
    }
    const platform::Path folder = platform::dataFolder();
    if (const std::error_code error = platform::createPrivateFolders(folder)) {
        throw std::system_error(error, "cannot create " + folder.string());
    }
    std::filesystem::current_path(folder);
}

}  // namespace

int CJXQMServerApp::run(std::span<const char* const> arguments) {
    const std::string parent = Util::CmdLine::Parse(arguments).GetValueOrEmpty("/ppid");
    if (!waitParentProcessTerminate(Util::String::ToInt(parent))) {
        return EXIT_SUCCESS;
    }
    try {
        SingleInstanceMutex instance;
        return instance.Create(kInstanceName) ? serve() : EXIT_SUCCESS;
    } catch (const std::exception& error) {
        std::cerr << "jxQM: " << error.what() << '\n';
        return EXIT_FAILURE;
    }
}

int CJXQMServerApp::serve() {
    std::signal(SIGPIPE, SIG_IGN);
    // A write past the file size limit then fails with EFBIG, which fails the page's command and
    // leaves its staged file to be removed, in place of ending the agent.
    std::signal(SIGXFSZ, SIG_IGN);
    enterDataFolder();
    const auto application = platform::createApplication();
    QCoreApplication::setApplicationName("jxqmserver");

    CMainFrame frame(std::move(modules_), idleCheckPeriod_);
    std::cout << "Listening on https://127.0.0.1:" << frame.port() << "/" << std::endl;
    const int status = QCoreApplication::exec();
    if (!frame.OnClose()) {
        std::_Exit(status);  // Destructors must not run under a command that is still working.
    }
    return status;
}

}  // namespace agent
