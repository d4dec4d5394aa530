// jxQMCertUtil [/quick] [/silent] [/noexec] [/force]
//
// Makes the agent's root trusted: in the machine's ca-certificates, in the invoking user's NSS
// database (Chromium's) and in that user's Firefox profiles. Exit code 0: done; 1: the agent's root
// could not be read; 2: no Firefox profile was found, so only the rest trust the root; 3: a Firefox
// profile was not written; 4: an argument that it does not know, with nothing done.

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <algorithm>
#include <array>
#include <iostream>
#include <string_view>

#include "common/command_line.h"
#include "platform/gui_thread.h"
#include "utilities/certutil/cert_util_dialog.h"

namespace {

constexpr std::array<std::string_view, 4> kOptions = {"/quick", "/silent", "/noexec", "/force"};

constexpr const char* kUsage =
    "usage: jxQMCertUtil [/quick] [/silent] [/noexec] [/force]\n"
    "Makes the agent's root certificate trusted by the system, Chromium and Firefox.\n"
    "  /quick   write into Firefox's profiles even while Firefox runs\n"
    "  /silent  close a running Firefox without asking, and start it again\n"
    "  /noexec  with /silent, do not start the closed Firefox again\n"
    "  /force   write into Firefox's profiles even when they trust the root already\n";

}  // namespace

int main(int argc, char** argv) {
    for (const std::string_view argument : std::span(argv + 1, argv + argc)) {
        if (std::ranges::find(kOptions, argument) == kOptions.end()) {
            std::cerr << "jxQMCertUtil: unknown argument \"" << argument << "\"\n" << kUsage;
            return certutil::kUnknownArgument;
        }
    }
    const auto line = Util::CmdLine::Parse({argv, argv + argc});
    const certutil::Options options{.quick = line.Has("/quick"),
                                    .silent = line.Has("/silent"),
                                    .noexec = line.Has("/noexec"),
                                    .force = line.Has("/force")};
    const auto application = platform::createApplication();
    QCoreApplication::setApplicationName("jxQMCertUtil");
    // Qt's own texts, such as the buttons of its message boxes, in the user's language.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale::system(), "qtbase", "_",
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qtTexts);
    }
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
