// Lists the running copies of the main program and ends them when the user presses OK. The
// dialog stays open while some cannot be ended.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "common/processes.h"

class QTreeWidget;

namespace unload {

class CUnloadDlg : public QDialog {
public:
    CUnloadDlg();

    /// Whether it has rows, that is whether anything runs.
    [[nodiscard]] bool hasRows() const;

private:
    void FillList();
    void AddRow(const Util::Process::Running& agent);
    static std::string GetProcessTitle(int id, const std::string& path);
    void OnOK();

    QTreeWidget* list_;
    // As they were listed: the user confirms ending these programs, not whatever runs under
    // their ids when OK is pressed.
    std::vector<Util::Process::Running> listed_;
};

}  // namespace unload
