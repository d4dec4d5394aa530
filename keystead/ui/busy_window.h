// The windows that say what the manager is waiting for. They take no input, and appear only when
// the wait lasts long enough to be noticed.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <string_view>

namespace keystead::ui {

class BusyWindow : public QFrame {
public:
    ~BusyWindow() override;

    /// Off the screen for good, before it is destroyed: neither its delay nor the end of a
    /// question shows it again.
    void putAway();

protected:
    explicit BusyWindow(int id);

    void setLines(std::string_view first, std::string_view second);

private:
    friend class BusyWindowsHidden;

    void centre();

    QLabel* first_;
    QLabel* second_;
    QTimer delay_;
};

class CWaitDlg final : public BusyWindow {
public:
    explicit CWaitDlg(std::string_view text);

    void SetMessage(std::string_view text) { setLines(text, {}); }
};

class CRequestProgressDlg final : public BusyWindow {
public:
    CRequestProgressDlg(std::string_view first, std::string_view second);

    void SetMessages(std::string_view first, std::string_view second) { setLines(first, second); }
};

/// While one lives, the busy windows are off the screen, where they would cover a question.
class BusyWindowsHidden {
public:
    BusyWindowsHidden();
    ~BusyWindowsHidden();

    BusyWindowsHidden(const BusyWindowsHidden&) = delete;
    BusyWindowsHidden& operator=(const BusyWindowsHidden&) = delete;
};

}  // namespace keystead::ui
