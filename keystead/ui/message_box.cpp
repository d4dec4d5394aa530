/*
 * Shows a text with an icon and one or two buttons, and gives back whether it was accepted.
 * showWarning() and askYesNo() lead to runMessageBox() with a fixed title, and that runs a
 * MessageDialog which lives just for the question. Widgets are built directly here, so these
 * functions belong on the GUI thread; work on another thread has to come through GuiLink.
 */
#include "keystead/ui/message_box.h"

#include <algorithm>

#include "keystead/ui/dialog.h"

namespace keystead::ui {
namespace {

constexpr int kSmallestWidth = 380;
constexpr int kWidestText = 560;
constexpr const char* kWarningTitle = "주의";

const char* iconName(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Warning:
            return "warning";
        case MessageIcon::Question:
            return "question";
        case MessageIcon::Error:
            return "untrusted";
        default:
            return "information";
    }
}

class MessageDialog final : public Dialog {
public:
    MessageDialog(const QString& title, const QString& text, MessageIcon icon,
                  MessageButtons buttons)
        : Dialog(kNoId, title, kSmallestWidth) {
        setObjectName("message");
        QLabel* label = paragraph(text.trimmed());
        label->setObjectName("text");
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        addHeader(iconName(icon)).addWidget(label);
        addButtons(buttons);

        // Texts bring their own line breaks, so wrap only what is really long.
        ensurePolished();
        // Measured after ensurePolished(), or the metrics could be those of a font that the style
        // still replaces. A widest line of 300 pixels and a font height of 16 ask for 316; a line
        // of 900 is held to 560.
        const QFontMetrics metrics = label->fontMetrics();
        const int natural = metrics.size(0, label->text()).width() + metrics.height();
        label->setMinimumWidth(std::min(natural, kWidestText));
    }

private:
    void addButtons(MessageButtons buttons) {
        if (buttons == MessageButtons::Ok) {
            addAcceptButton()->setFocus();
            return;
        }
        QPushButton* yes = addAcceptButton("예(&Y)");
        QPushButton* no = addRejectButton("아니오(&N)");
        QPushButton* preset = buttons == MessageButtons::YesNo ? yes : no;
        // The order of these two calls counts: for YesNo both go to the Yes button and the later
        // one must win. Any other pair of buttons presets No, which leaves Yes plain.
        setRole(*yes, role::kPlain);
        setRole(*preset, role::kPrimary);
        preset->setDefault(true);
        preset->setFocus();
    }
};

}  // namespace

bool runMessageBox(const QString& title, const QString& text, MessageIcon icon,
                   MessageButtons buttons) {
    return MessageDialog(title, text, icon, buttons).run();
}

void showWarning(const QString& text) {
    runMessageBox(kWarningTitle, text, MessageIcon::Warning, MessageButtons::Ok);
}

bool askYesNo(const QString& text, MessageButtons buttons) {
    return runMessageBox(kWarningTitle, text, MessageIcon::Question, buttons);
}

}  // namespace keystead::ui
