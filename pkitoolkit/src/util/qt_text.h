// Between the toolkit's narrow CP949 texts and Qt's strings, whose own 8-bit form is UTF-8.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/util/byte_array.h"

namespace pkitoolkit {

PKI_API QString toQString(std::string_view text);
// A character that CP949 lacks becomes "?". Fit for passwords: no unwiped copy stays behind.
PKI_API ByteArray toNarrow(const QString& text);

// The same for paths, where a character that CP949 lacks is escaped and not lost.
PKI_API std::string toPathText(const QString& path);

// A password that is kept as a Qt text, null until it is set, and wiped when it goes.
class SecretText {
public:
    void assign(const QString& text) { characters_.emplace(text.begin(), text.end()); }
    bool isNull() const { return !characters_; }
    bool isEmpty() const { return !characters_ || characters_->empty(); }
    QString text() const {
        if (isEmpty()) {
            return isNull() ? QString() : QStringLiteral("");
        }
        return QString(characters_->data(), std::ssize(*characters_));
    }
    // In CP949.
    ByteArray bytes() const {
        return isEmpty()
                   ? ByteArray()
                   : toNarrow(QString::fromRawData(characters_->data(), std::ssize(*characters_)));
    }

private:
    std::optional<platform::SecretVector<QChar>> characters_;
};

}  // namespace pkitoolkit
