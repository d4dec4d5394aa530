// Texts on their way to and from the screen.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace keystead::ui {

/// From CP949, without carriage returns.
QString displayText(std::string_view ansi);

std::string ansiText(const QString& text);

/// Hexadecimal digits in groups of four, eight groups to a line.
QString GroupDigestText(std::string_view digest);

}  // namespace keystead::ui
