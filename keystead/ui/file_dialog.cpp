/*
 * Asks the user for a file to open or to save and returns its path, or nothing if none was chosen.
 * runFileDialog() sets up Qt's file dialog from the request, with Korean labels, and runs it until
 * a choice stands, asking before an existing file is replaced. nameFilters() turns the request's
 * filter into Qt's form, and KoreanColumns rewords two columns of the file list.
 */
#include "keystead/ui/file_dialog.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTreeView>

#include "keystead/ui/bare_screen.h"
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
    // Labels and patterns alternate: "PFX Files (*.pfx)|*.pfx;*.p12|All Files|*.*" becomes "PFX
    // Files (*.pfx *.p12)" and "All Files (*)". Empty parts are dropped before the pairing, so
    // neither half may be empty; a last label without patterns is left out.
    const QStringList parts = displayText(filter).split('|', Qt::SkipEmptyParts);
    QStringList filters;
    for (qsizetype index = 0; index + 1 < parts.size(); index += 2) {
        const QString name = parts[index].section('(', 0, 0).trimmed();
        const QString patterns = QString(parts[index + 1]).replace(';', ' ').replace("*.*", "*");
        filters << name + " (" + patterns.simplified() + ")";
    }
    return filters;
}

/// The type and date columns in the dialogs' language and form, whatever the user's locale.
class KoreanColumns final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != 2 && index.column() != 3)) {
            return QIdentityProxyModel::data(index, role);
        }
        const QFileInfo file = files->fileInfo(mapToSource(index));
        if (index.column() == 3) {
            return file.lastModified().toString("yyyy-MM-dd HH:mm");
        }
        // Tested before the suffix, or a folder named "old.keys" would show as a KEYS file.
        if (file.isDir()) {
            return QString("폴더");
        }
        return file.suffix().isEmpty() ? QString("파일") : file.suffix().toUpper() + " 파일";
    }
};

bool mayReplace(const QFileInfo& file) {
    return askYesNo(file.fileName() + " 파일이 이미 있습니다.\n바꾸시겠습니까?",
                    MessageButtons::YesNoDefaultNo);
}

}  // namespace

std::optional<std::string> runFileDialog(const FileRequest& request) {
    const bool saving = request.kind == FileRequest::Kind::Save;
    // The name may come from a certificate, and must not lead to another folder.
    const QString name = displayText(platform::fileNameForDn(request.fileName));

    // The call inside applyTheme() comes only after the constructor below has made the dialog's
    // own texts.
    useKoreanQtTexts();
    QFileDialog dialog(Dialog::front(), displayText(request.title),
                       QFile::decodeName(platform::homeFolder().c_str()));
    dialog.setObjectName("file");
    applyTheme(dialog);
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt would ask in English, and some desktops ask before the suffix is added.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // With "cert.pfx" as the name, a typed "mine" is saved as "mine.pfx".
    dialog.setDefaultSuffix(saving ? QFileInfo(name).suffix() : QString());
    dialog.setNameFilters(nameFilters(request.filter));
    dialog.selectFile(name);
    dialog.setLabelText(QFileDialog::LookIn, "위치");
    dialog.setLabelText(QFileDialog::FileName, "파일 이름");
    dialog.setLabelText(QFileDialog::FileType, "파일 형식");
    dialog.setLabelText(QFileDialog::Accept, saving ? "저장" : "열기");
    dialog.setLabelText(QFileDialog::Reject, "취소");
    dialog.setProxyModel(new KoreanColumns(&dialog));
    dialog.resize(760, 480);
    // The name takes what the others leave, so that the date shows whole.
    if (auto* details = dialog.findChild<QTreeView*>("treeView")) {
        QHeaderView& header = *details->header();
        // Otherwise the date, as the last column, would share the spare width with the name.
        header.setStretchLastSection(false);
        for (int column = 0; column < header.count(); ++column) {
            header.setSectionResizeMode(
                column, column == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
        }
    }

    addTitleOnBareScreen(dialog, false);
    placeOnBareScreen(dialog);
    // exec() shows the dialog and hides it again on an answer, so it does not count as waiting
    // while mayReplace() asks.
    markWhenSetAside(dialog, [&dialog] { return dialog.isVisible(); });

    const BusyWindowsHidden outOfTheWay;
    while (platform::canShowWindows() && dialog.exec() == QDialog::Accepted) {
        const QFileInfo file(dialog.selectedFiles().value(0));
        // Only saving over an existing file asks. After a no the loop shows the same dialog again,
        // still in the folder the user went to.
        if (!saving || !file.exists() || mayReplace(file)) {
            return platform::pathText(QFile::encodeName(file.filePath()).toStdString());
        }
    }
    return std::nullopt;
}

}  // namespace keystead::ui
