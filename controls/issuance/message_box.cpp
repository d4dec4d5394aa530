#include "controls/issuance/message_box.h"

#include <QMessageBox>
#include <iostream>

#include "platform/code_page.h"
#include "platform/gui_thread.h"

namespace controls {

void showMessageBox(const std::string& caption, const std::string& text) {
    platform::runOnGuiThread([title = platform::toUtf8(caption), body = platform::toUtf8(text)] {
        if (!platform::canShowWindows()) {
            std::cerr << title << ": " << body << '\n';
            return;
        }
        QMessageBox box(QMessageBox::Warning, QString::fromStdString(title),
                        QString::fromStdString(body));
        box.addButton("확인", QMessageBox::AcceptRole);
        box.setTextFormat(Qt::PlainText);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
    });
}

}  // namespace controls
