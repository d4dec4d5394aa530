#include "keystead/ui/text.h"

#include "platform/code_page.h"

namespace keystead::ui {

QString displayText(std::string_view ansi) {
    return QString::fromStdString(platform::toUtf8(ansi)).remove('\r');
}

std::string ansiText(const QString& text) {
    return platform::fromUtf8(text.toStdString());
}

QString GroupDigestText(std::string_view digest) {
    constexpr qsizetype kGroup = 4;
    constexpr qsizetype kLine = 32;
    QString text = displayText(digest);
    for (qsizetype position = text.size() - 1; position >= kGroup; --position) {
        if (position % kGroup == 0) {
            text.insert(position, position % kLine == 0 ? '\n' : ' ');
        }
    }
    return text;
}

}  // namespace keystead::ui
