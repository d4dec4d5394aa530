// jxQMCertUtil [/quick] [/silent] [/noexec] [/force]
//
// Makes the agent's root trusted: in the machine's ca-certificates, in the invoking user's NSS
// database (Chromium's) and in that user's Firefox profiles. Exit code 0: done; 1: the agent's root
// could not be read; 2: no Firefox profile was found; 3: a Firefox profile was not written.

#include <QCoreApplication>
#include <iostream>

#include "common/command_line.h"
#include "platform/gui_thread.h"
#include "utilities/certutil/cert_util_dialog.h"

int main(int argc, char** argv) {
    const auto line = Util::CmdLine::Parse({argv, argv + argc});
    const certutil::Options options{.quick = line.Has("/quick"),
                                    .silent = line.Has("/silent"),
                                    .noexec = line.Has("/noexec"),
                                    .force = line.Has("/force")};
    const auto application = platform::createApplication();
    QCoreApplication::setApplicationName("jxQMCertUtil");
    std::vector<certutil::CACertEntry> entries;
    try {
        entries.push_back(certutil::builtInEntry());
    } catch (const std::exception& error) {
        std::cerr << "jxQMCertUtil: " << error.what() << '\n';
        return certutil::kCannotStart;
    }
    certutil::CQMCertUtilDlg dialog(std::move(entries), options, certutil::invokingUser());
    if (dialog.OnInitDialog()) {
        if (platform::canShowWindows()) {
            dialog.exec();
        } else {
            std::cerr << "Firefox runs, and without a display nobody can be asked to close it\n";
        }
    }
    return dialog.finish();
}
