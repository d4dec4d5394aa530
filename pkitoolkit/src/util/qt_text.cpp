/*
 * Converts between CP949 texts and Qt strings by way of UTF-8, with a wiping route for passwords.
 */
#include "pkitoolkit/src/util/qt_text.h"

#include "platform/code_page.h"
#include "platform/paths.h"
#include "platform/secret.h"

namespace pkitoolkit {

QString toQString(std::string_view text) {
    return QString::fromStdString(platform::toUtf8(text));
}

ByteArray toNarrow(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    const auto size = static_cast<size_t>(utf8.size());
    const platform::SecretString narrow = platform::secretFromUtf8({utf8.constData(), size});
    // QByteArray frees its memory without clearing it, so the UTF-8 copy is wiped here.
    platform::wipe(utf8.data(), size);
    return ByteArray(narrow.bytes());
}

std::string toPathText(const QString& path) {
    return platform::fromUtf8Escaping(path.toStdString());
}

}  // namespace pkitoolkit
