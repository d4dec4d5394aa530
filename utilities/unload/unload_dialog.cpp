#include "utilities/unload/unload_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <string>

#include "common/processes.h"
#include "utilities/unload/agent_processes.h"
#include "utilities/x_windows/process_windows.h"

namespace unload {
namespace {

struct Texts {
    const char* caption;
    const char* line1;
    const char* line2;
    const char* ok;
    const char* cancel;
};

constexpr Texts kEnglish{"Terminate Halvoren",
                         "The sub-program is in the process of using Halvoren.",
                         "Compulsion ended a program?", "OK", "Cencel"};
constexpr Texts kKorean{"할보렌 종료", "아래 프로그램이 할보렌를 사용중입니다.",
                        "프로그램을 강제 종료 하시겠습니까?", "확인", "취소"};

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

bool isKoreanSystem() {
    return QLocale::system().language() == QLocale::Korean;
}

}  // namespace

CUnloadDlg::CUnloadDlg() : list_(new QTreeWidget) {
    const Texts& texts = isKoreanSystem() ? kKorean : kEnglish;
    setObjectName("104");
    setWindowTitle(utf8(texts.caption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(utf8(texts.line1)));
    layout->addWidget(new QLabel(utf8(texts.line2)));
    list_->setObjectName("1000");
    list_->setHeaderLabels({"PID", "Title", "Path"});
    list_->setRootIsDecorated(false);
    list_->header()->setSectionsClickable(false);
    list_->setColumnWidth(0, 50);
    list_->setColumnWidth(1, 230);
    list_->setMinimumWidth(480);
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(utf8(texts.ok), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(utf8(texts.cancel), QDialogButtonBox::RejectRole);
    ok->setObjectName("1");
    cancel->setObjectName("2");
    ok->setDefault(true);
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    FillList();
}

bool CUnloadDlg::hasRows() const {
    return list_->topLevelItemCount() > 0;
}

void CUnloadDlg::FillList() {
    list_->clear();
    listed_ = Util::Process::Describe(runningAgents());
    for (const Util::Process::Running& agent : listed_) {
        AddRow(agent);
    }
}

void CUnloadDlg::AddRow(const Util::Process::Running& agent) {
    const std::string& path = agent.imagePath;
    auto* row =
        new QTreeWidgetItem({QString::number(agent.id),
                             QString::fromStdString(GetProcessTitle(agent.id, path)).left(1023),
                             QString::fromStdString(path).left(1023)});
    list_->addTopLevelItem(row);
}

std::string CUnloadDlg::GetProcessTitle(int id, const std::string& path) {
    // A copy without a window of its own may have been started by one that has one.
    std::string title = Util::Process::GetMainWindowTitle(id);
    const Util::Process::Id parent = Util::Process::GetParentId(id);
    if (title.empty() && parent > 0 && Util::Process::GetImagePath(parent) == path) {
        title = Util::Process::GetMainWindowTitle(parent);
    }
    return title;
}

void CUnloadDlg::OnOK() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    endAgents(listed_);
    QApplication::restoreOverrideCursor();
    FillList();
    if (!hasRows()) {
        accept();
        return;
    }
    QMessageBox::critical(
        this, utf8("할보렌 삭제 실패"),
        utf8("일부 프로그램을 강제 종료할수 없습니다. 종료후 다시 시도해주세요."));
}

}  // namespace unload
