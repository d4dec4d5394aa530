// The run of the certificate utility: the root into the machine's trust, then into Firefox. The
// profiles are written at once when no Firefox runs or with "/quick"; otherwise the dialog lists
// the running Firefox processes and offers to close them (Force Quit), to look again (Refresh) or
// to go without (Ignore). "/silent" presses Force Quit itself, so that no display is needed.
// The exit code tells whether Firefox now trusts the root; see finish().
#pragma once

#include <QDialog>
#include <memory>
#include <set>
#include <vector>

#include "utilities/certutil/browsers.h"
#include "utilities/certutil/firefox_store.h"

class QTreeWidget;

namespace certutil {

struct Options {
    bool quick = false;
    bool silent = false;
    bool noexec = false;
    bool force = false;
};

/// Exit codes of the program.
constexpr int kInstalled = 0;
constexpr int kCannotStart = 1;
constexpr int kNoFirefoxProfile = 2;
constexpr int kFirefoxNotWritten = 3;
constexpr int kUnknownArgument = 4;

/// The window is made only when it is to be shown, so that the rest runs without a display.
class CQMCertUtilDlg {
public:
    CQMCertUtilDlg(std::vector<CACertEntry> entries, Options options, ProfileOwner owner);

    /// Everything before the dialog would be shown. True when it must be shown; the window is
    /// then made only if windows can be shown.
    bool OnInitDialog();

    /// Shows the dialog until it closes; nothing when there is no window.
    void exec();

    /// Closes, kills, writes into Firefox and starts the browsers again.
    void OnBnClickedFource();

    /// Says what became of Firefox, on standard error and, unless silent, in a message box, and
    /// gives the exit code: kNoFirefoxProfile when no profile was found, kFirefoxNotWritten when
    /// one could not be written or Firefox was left out. Firefox written while it ran is told to
    /// restart, as it refuses the root until then.
    [[nodiscard]] int finish() const;

private:
    void buildWindow();
    void writeFirefox(bool whileRunning);
    void FillBrowserList();
    void OnBnClickedRefresh();
    void OnBnClickedIgnore();

    std::vector<CACertEntry> m_certEntries;
    CRunningBrowserList m_browsers;
    Options options_;
    ProfileOwner owner_;
    std::unique_ptr<QDialog> window_;
    QTreeWidget* m_list = nullptr;
    FirefoxResult firefox_;
    bool inFirefox_ = false;
    bool writtenWhileRunning_ = false;
};

}  // namespace certutil
