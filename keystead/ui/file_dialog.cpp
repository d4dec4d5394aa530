#include "keystead/ui/file_dialog.h"

#include <QFileDialog>

#include "keystead/ui/busy_window.h"
#include "keystead/ui/dialog.h"
#include "keystead/ui/message_box.h"
#include "keystead/ui/text.h"
#include "platform/gui_thread.h"
#include "platform/paths.h"

namespace keystead::ui {
namespace {

// Qt wants "PFX Files (*.pfx *.p12)", and has "*" for every file.
QStringList nameFilters(std::string_view filter) {
    const QStringList parts = displayText(filter).split('|', Qt::SkipEmptyParts);
    QStringList filters;
    for (qsizetype index = 0; index + 1 < parts.size(); index += 2) {
        const QString name = parts[index].section('(', 0, 0).trimmed();
        const QString patterns = QString(parts[index + 1]).replace(';', ' ').replace("*.*", "*");
        filters << name + " (" + patterns.simplified() + ")";
    }
    return filters;
}

bool mayReplace(const QFileInfo& file) {
    return askYesNo(file.fileName() + " 파일이 이미 있습니다.\n바꾸시겠습니까?",
                    MessageButtons::YesNoDefaultNo);
}

}  // namespace

std::optional<std::string> runFileDialog(const FileRequest& request) {
    const bool saving = request.kind == FileRequest::Kind::Save;
    // The name may come from a certificate, and must not lead to another folder.
    const QString name = displayText(platform::fileNameForDn(request.fileName));

    QFileDialog dialog(Dialog::front(), displayText(request.title),
                       QFile::decodeName(platform::homeFolder().c_str()));
    dialog.setObjectName("file");
    applyTheme(dialog);
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt would ask in English, and some desktops ask before the suffix is added.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(saving ? QFileInfo(name).suffix() : QString());
    dialog.setNameFilters(nameFilters(request.filter));
    dialog.selectFile(name);
    dialog.setLabelText(QFileDialog::LookIn, "위치");
    dialog.setLabelText(QFileDialog::FileName, "파일 이름");
    dialog.setLabelText(QFileDialog::FileType, "파일 형식");
    dialog.setLabelText(QFileDialog::Accept, saving ? "저장" : "열기");
    dialog.setLabelText(QFileDialog::Reject, "취소");
    dialog.resize(720, 480);

    const BusyWindowsHidden outOfTheWay;
    while (platform::canShowWindows() && dialog.exec() == QDialog::Accepted) {
        const QFileInfo file(dialog.selectedFiles().value(0));
        if (!saving || !file.exists() || mayReplace(file)) {
            return platform::pathText(QFile::encodeName(file.filePath()).toStdString());
        }
    }
    return std::nullopt;
}

}  // namespace keystead::ui
